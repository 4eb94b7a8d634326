// The tables' start-up under different files on disk and limits on memory.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "Pruntables.h"
#include "known_boards.h"
#include "recording_events.h"
#include "search/manhattan.h"
#include "search/search_state.h"
#include "tables/pattern_database.h"
#include "tables/startup.h"
#include "tables/table_memory.h"
#include "tables/walking_distance.h"

namespace tessarion {
namespace {

namespace fs = std::filesystem;
using testing::MakeBoard;
using testing::RecordingEvents;

const Board kTwenty = testing::kTwentyMoves;

// A fresh table folder holding links to some of the cache's files.
class StartUpTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder = fs::temp_directory_path() /
             ("tessarion-startup-" + std::to_string(::getpid()) + "-" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(folder);
    fs::create_directories(folder);
    ResetTablesForTesting();
    SetDefaultTableFolder({folder, TableFolderSource::kGiven});
  }
  void TearDown() override {
    SetAllocationLimit(0);
    ResetTablesForTesting();
    fs::remove_all(folder);
  }
  void Link(const char* name) {
    fs::create_symlink(fs::path(TESSARION_TABLE_CACHE) / name, folder / name);
  }

  fs::path folder;
  RecordingEvents host;
};

TEST_F(StartUpTest, LoadsOnlyTheFilesThatExist) {
  Link("p15");
  Link("p610");
  InitialiseTables();
  EXPECT_EQ(host.log, (std::vector<std::string>{"reading from file p15", " done",
                                                "reading from file p610", " done"}));
  EXPECT_TRUE(TableLoaded(TableId::k1to5));
  EXPECT_TRUE(TableLoaded(TableId::k6to10));
  EXPECT_FALSE(TableLoaded(TableId::k11to15));
  EXPECT_FALSE(TableAbsent(TableId::k11to15));
  EXPECT_FALSE(TableLoaded(TableId::k8to15));
  EXPECT_FALSE(TableAbsent(TableId::k8to15));

  // 5-5-5 adds the zero-filled 11-15 table; the others are not usable.
  const Board internal = ToInternalBoard(kTwenty, kLowerRight);
  const Board mirrored = MirrorBoard(internal);
  const auto partial = [](const Board& b) {
    return PatternTable(TableId::k1to5)[RankGroup(b, 1, 5)] +
           PatternTable(TableId::k6to10)[RankGroup(b, 6, 10)];
  };
  EXPECT_EQ(Pdb555Readout(kTwenty, kLowerRight), std::max(partial(internal), partial(mirrored)));
  EXPECT_GT(Pdb555Readout(kTwenty, kLowerRight), 0);
  EXPECT_EQ(Pdb636Readout(kTwenty, kLowerRight), -1);
  EXPECT_EQ(Pdb78Readout(kTwenty, kLowerRight), -1);
  EXPECT_EQ(ManhattanReadout(kTwenty, kLowerRight), ManhattanDistance(internal));
  EXPECT_EQ(WalkingDistanceReadout(kTwenty, kLowerRight), WalkingDistance(internal));

  // A second start-up does nothing.
  InitialiseTables();
  EXPECT_EQ(host.log.size(), 4u);
}

TEST_F(StartUpTest, SevenEightTablesAbsentWhenTheirMemoryIsRefused) {
  Link("p17");
  Link("p815");
  // Room for everything but the 7-8 pair.
  SetAllocationLimit(std::size_t{64} << 20);
  InitialiseTables();
  EXPECT_TRUE(host.log.empty()) << "the files of absent tables are not read";
  EXPECT_TRUE(TableAbsent(TableId::k1to7));
  EXPECT_TRUE(TableAbsent(TableId::k8to15));
  EXPECT_FALSE(TableAbsent(TableId::k1to6));
  EXPECT_EQ(Pdb78Readout(GoalBoard(kLowerRight), kLowerRight), -1);
  EXPECT_THROW(SolveBoard(kTwenty, kLowerRight, HeuristicKind::kPdb78), std::invalid_argument);
  EXPECT_EQ(SolveBoard(kTwenty, kLowerRight, HeuristicKind::kWalkingDistance), 20)
      << "the rest works";

  // A table set of its own: a private copy needs the memory the limit
  // refuses; the files mapped need none of it.
  const std::span<const TableId> pair = Heuristic(HeuristicKind::kPdb78).Tables();
  TableSet copied{folder, TableLayout::kPrivate};
  for (const TableOutcome& outcome : copied.Load(pair))
    EXPECT_EQ(outcome.state, TableState::kOutOfMemory);
  TableSet shared{folder, TableLayout::kShared};
  for (const TableOutcome& outcome : shared.Load(pair)) EXPECT_TRUE(outcome.Ok());
  EXPECT_EQ(Solve({kTwenty, kLowerRight, HeuristicKind::kPdb78}, shared).length, 20);
}

// Tables mapped from their files are shared: the search reads the files'
// pages. A file changed in place after its check may have changed the
// bounds, so the solve stops before it reports anything; a private copy
// does not see the change.
TEST_F(StartUpTest, ASharedTableChangedInPlaceStopsTheSolve) {
  for (const char* name : {"p15", "p610", "p1115"})
    fs::copy_file(fs::path(TESSARION_TABLE_CACHE) / name, folder / name);
  TableSet shared{folder, TableLayout::kShared};
  TableSet copied{folder, TableLayout::kPrivate};
  const std::span<const TableId> tables = Heuristic(HeuristicKind::kWdPdb555).Tables();
  for (TableSet* set : {&shared, &copied})
    for (const TableOutcome& outcome : set->Load(tables)) ASSERT_TRUE(outcome.Ok());
  EXPECT_EQ(shared.LayoutOf(TableId::k1to5), TableLayout::kShared);
  EXPECT_EQ(copied.LayoutOf(TableId::k1to5), TableLayout::kPrivate);

  SolveRequest request{kTwenty, kLowerRight, HeuristicKind::kWdPdb555};
  EXPECT_EQ(Solve(request, shared).length, 20);
  // The same bytes written in place: the file's times change.
  {
    std::fstream file(folder / "p610", std::ios::in | std::ios::out | std::ios::binary);
    char first = 0;
    file.read(&first, 1);
    file.seekp(0);
    file.write(&first, 1);
  }
  EXPECT_FALSE(shared.Unchanged(TableId::k6to10));
  RecordingEvents events(false);
  const SolveResult stopped = Solve(request, shared, events);
  EXPECT_EQ(stopped.outcome, SolveResult::Outcome::kTablesChanged);
  EXPECT_TRUE(stopped.solutions.empty());
  EXPECT_EQ(events.log, std::vector<std::string>{
                            "file p610 changed while the search read it; the search is stopped"});
  EXPECT_EQ(Solve(request, copied).length, 20);

  // Finding nothing within the bound cap is a result as well.
  struct CapReset {
    ~CapReset() { SetBoundCap(83); }
  } reset;
  SetBoundCap(10);
  EXPECT_EQ(Solve(request, copied).outcome, SolveResult::Outcome::kNoSolutionWithinCap);
  EXPECT_EQ(Solve(request, shared).outcome, SolveResult::Outcome::kTablesChanged);
}

// A file written piece by piece, as a copy or a save writes it, and on disk.
void WriteCopy(const fs::path& from, const fs::path& to) {
  {
    std::ifstream in(from, std::ios::binary);
    std::ofstream out(to, std::ios::binary);
    out << in.rdbuf();
  }
  const int fd = ::open(to.c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  ::fsync(fd);
  ::close(fd);
}

// The share of the file that a fresh mapping of it has in huge pages once
// every huge page of it is read; `drop` lets its cached pages go first.
double ShareOfFile(const fs::path& path, bool drop) {
  const int fd = ::open(path.c_str(), O_RDONLY);
  const auto bytes = static_cast<std::size_t>(fs::file_size(path));
  if (drop) ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
  const std::int8_t* mapping = MapTableFile(fd, bytes);
  volatile std::int8_t sink = 0;
  for (std::size_t at = 0; at < bytes; at += std::size_t{2} << 20) sink = sink + mapping[at];
  const double share = HugePageShare(mapping, bytes);
  UnmapTableFile(mapping, bytes);
  ::close(fd);
  return share;
}

// A table file just written sits in the page cache in small pieces, which a
// long run would copy rather than read mapped. It has the system read the
// file again in huge pages where the system can, and then shares it.
TEST_F(StartUpTest, ALongRunHasAWrittenTableReadAgainInHugePagesAndSharesIt) {
  WriteCopy(fs::path(TESSARION_TABLE_CACHE) / "p1015", folder / "probe");
  if (ShareOfFile(folder / "probe", true) < kEnoughHugePages)
    GTEST_SKIP() << "this system does not read files into huge pages";
  for (const char* name : {"p16", "p79", "p1015"})
    WriteCopy(fs::path(TESSARION_TABLE_CACHE) / name, folder / name);
  if (ShareOfFile(folder / "p16", false) >= kEnoughHugePages)
    GTEST_SKIP() << "this system caches written files in huge pages already";

  TableSet tables{folder, TableLayout::kAuto};
  for (const TableOutcome& outcome : tables.Load(Heuristic(HeuristicKind::kWdPdb636).Tables()))
    ASSERT_TRUE(outcome.Ok());
  EXPECT_EQ(tables.LayoutOf(TableId::k1to6), TableLayout::kShared);
  EXPECT_EQ(tables.LayoutOf(TableId::k10to15), TableLayout::kShared);
  EXPECT_GE(ShareOfFile(folder / "p16", false), kEnoughHugePages);
  EXPECT_EQ(Solve({kTwenty, kLowerRight, HeuristicKind::kWdPdb636}, tables).length, 20);
}

}  // namespace
}  // namespace tessarion
