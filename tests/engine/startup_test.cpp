// The tables' start-up under different files on disk and limits on memory.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <system_error>

#include "known_boards.h"
#include "recording_events.h"
#include "search/manhattan_bound.h"
#include "search/search_state.h"
#include "tables/file_reading.h"
#include "tables/file_saving.h"
#include "tables/folder_rule.h"
#include "tables/leftover_files.h"
#include "tables/table_memory.h"
#include "tables/walking_distance.h"
#include "test_session.h"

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

  // No set with tables is ready, so none has a read-out; with the entries
  // as they are, 5-5-5 adds the zero-filled 11-15 table.
  const Board internal = ToInternalBoard(kTwenty, kLowerRight);
  const Board mirrored = MirrorBoard(internal);
  const auto partial = [](const Board& b) {
    return TableEntries(DefaultTables(), TableId::k1to5)[RankGroup(b, 1, 5)] +
           TableEntries(DefaultTables(), TableId::k6to10)[RankGroup(b, 6, 10)];
  };
  const TableSet& tables = DefaultTables();
  EXPECT_EQ(ReadoutWithEntriesAsTheyAre(HeuristicKind::kWdPdb555, kTwenty, kLowerRight, tables),
            std::max({WalkingDistance(internal), partial(internal), partial(mirrored)}));
  for (const HeuristicKind kind :
       {HeuristicKind::kWdPdb555, HeuristicKind::kWdPdb636, HeuristicKind::kPdb78})
    EXPECT_EQ(Readout(kind, kTwenty, kLowerRight, tables), -1);
  EXPECT_EQ(Readout(HeuristicKind::kManhattan, kTwenty, kLowerRight, tables),
            ManhattanDistance(internal));
  EXPECT_EQ(Readout(HeuristicKind::kWalkingDistance, kTwenty, kLowerRight, tables),
            WalkingDistance(internal));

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
  EXPECT_EQ(ReadoutWithEntriesAsTheyAre(HeuristicKind::kPdb78, GoalBoard(kLowerRight), kLowerRight,
                                        DefaultTables()),
            -1);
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

// Sets the file's times far into the past, so that any write moves them
// whatever the clock's grain.
void AgeFile(const fs::path& path) {
  const timespec old[2] = {{1'000'000, 0}, {1'000'000, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), old, 0), 0);
}

// Writes `byte` at `offset` of the file in place.
void WriteInPlace(const fs::path& path, std::size_t offset, char byte) {
  const int fd = ::open(path.c_str(), O_WRONLY);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::pwrite(fd, &byte, 1, static_cast<off_t>(offset)), 1);
  ::close(fd);
}

char ByteOf(const fs::path& path, std::size_t offset) {
  std::ifstream file(path, std::ios::binary);
  file.seekg(static_cast<std::streamoff>(offset));
  char byte = 0;
  file.read(&byte, 1);
  return byte;
}

// A byte of p610 that the 20-move position's search reads (its 6-10 rank)
// and a value that makes its bound wrong.
std::size_t ReadByTheTwenty() {
  return static_cast<std::size_t>(RankGroup(ToInternalBoard(kTwenty, kLowerRight), 6, 10));
}

class SharedTableTest : public StartUpTest {
 protected:
  void SetUp() override {
    StartUpTest::SetUp();
    for (const char* name : {"p15", "p610", "p1115"}) {
      fs::copy_file(fs::path(TESSARION_TABLE_CACHE) / name, folder / name);
      AgeFile(folder / name);
    }
  }
  // The 5-5-5 tables loaded as `layout` asks.
  std::unique_ptr<TableSet> Loaded(TableLayout layout, EventSink& events = NoEvents()) {
    auto set = std::make_unique<TableSet>(folder, layout);
    for (const TableOutcome& outcome : set->Load(kTables555, events)) EXPECT_TRUE(outcome.Ok());
    return set;
  }
  const std::span<const TableId> kTables555 = Heuristic(HeuristicKind::kWdPdb555).Tables();
  const SolveRequest kRequest{kTwenty, kLowerRight, HeuristicKind::kWdPdb555};
};

// A run keeps the file it checked, and what does not change its bytes does
// not stop it. A change of name, links, mode or times leaves the mapping as
// it is; a writer (who opens the file for writing) waits until the set has
// put a copy of the checked bytes in the mapping's place, and what it then
// writes is compared with the copy.
TEST_F(SharedTableTest, ChangesOfNameLinksModeAndTimesNeverStopARun) {
  const fs::path p610 = folder / "p610";
  int held = -1;
  const std::vector<std::pair<const char*, std::function<void()>>> changes = {
      {"chmod", [&] { fs::permissions(p610, fs::perms::owner_read); }},
      {"touch -a",
       [&] {
         const timespec times[2] = {{0, UTIME_NOW}, {0, UTIME_OMIT}};
         ::utimensat(AT_FDCWD, p610.c_str(), times, 0);
       }},
      {"touch -m", [&] { fs::last_write_time(p610, fs::file_time_type::clock::now()); }},
      {"ln", [&] { fs::create_hard_link(p610, folder / "p610-link"); }},
      {"rm", [&] { fs::remove(p610); }},
      {"an identical copy renamed over it",
       [&] {
         fs::copy_file(p610, folder / "p610.new");
         fs::rename(folder / "p610.new", p610);
       }},
      {"the same byte written in place",
       [&] { WriteInPlace(p610, ReadByTheTwenty(), ByteOf(p610, ReadByTheTwenty())); }},
      {"opened for writing and held open", [&] { held = ::open(p610.c_str(), O_RDWR); }},
  };
  for (const auto& [name, change] : changes) {
    SCOPED_TRACE(name);
    TearDown();
    SetUp();
    const auto shared = Loaded(TableLayout::kShared);
    ASSERT_EQ(shared->HoldingOf(TableId::k6to10), TableHolding::kMapped);
    change();
    RecordingEvents events(false);
    EXPECT_EQ(Solve(kRequest, *shared, events).length, 20);
    EXPECT_EQ(Solve(kRequest, *shared, events).length, 20) << "and again";
    const bool writer = std::string_view(name).starts_with("the same") ||
                        std::string_view(name).starts_with("opened");
    EXPECT_EQ(shared->HoldingOf(TableId::k6to10),
              writer ? TableHolding::kCopiedForWriter : TableHolding::kMapped);
    EXPECT_TRUE(shared->Unchanged(TableId::k6to10));
  }
  ::close(held);
}

// Changed bytes under a mapped table stop the solve before it reports
// anything (the bounds may be wrong); a private copy does not see them.
TEST_F(SharedTableTest, ChangedBytesStopTheSolve) {
  const auto shared = Loaded(TableLayout::kShared);
  const auto copied = Loaded(TableLayout::kPrivate);
  EXPECT_EQ(copied->LayoutOf(TableId::k1to5), TableLayout::kPrivate);
  EXPECT_EQ(Solve(kRequest, *shared).length, 20);
  WriteInPlace(folder / "p610", ReadByTheTwenty(), 40);
  EXPECT_FALSE(shared->Unchanged(TableId::k6to10));
  RecordingEvents events(false);
  const SolveResult stopped = Solve(kRequest, *shared, events);
  EXPECT_EQ(stopped.outcome, SolveResult::Outcome::kTablesChanged);
  EXPECT_TRUE(stopped.solutions.empty());
  EXPECT_EQ(events.log, std::vector<std::string>{
                            "file p610 changed while the search read it; the search is stopped"});
  EXPECT_EQ(Solve(kRequest, *copied).length, 20);

  // Finding nothing within the bound cap is a result as well.
  SolveRequest capped = kRequest;
  capped.boundCap = 10;
  EXPECT_EQ(Solve(capped, *copied).outcome, SolveResult::Outcome::kNoSolutionWithinCap);
  EXPECT_EQ(Solve(capped, *shared).outcome, SolveResult::Outcome::kTablesChanged);
}

// The descriptor this process holds the file open with (the set's own), or
// -1.
int DescriptorOf(const fs::path& path) {
  const fs::path wanted = fs::canonical(path);
  for (const fs::directory_entry& entry : fs::directory_iterator("/proc/self/fd")) {
    std::error_code error;
    if (fs::read_symlink(entry.path(), error) == wanted)
      return std::stoi(entry.path().filename().string());
  }
  return -1;
}

// The system takes a lease away from a holder that does not answer within
// its lease-break time (a process stopped that long), and a writer then goes
// on at once. Here the lease is let go as the system would, and the file
// written at once: the solve after it ends without a result from the
// written bytes, whether or not they were put back. (The set's watcher may
// have copied the checked bytes between the lease's end and the write: then
// the copy answers, with the right length, or the difference stops it.)
TEST_F(SharedTableTest, ALeaseTakenAwayNeverGivesAResultFromOtherBytes) {
  const fs::path p610 = folder / "p610";
  const std::size_t at = ReadByTheTwenty();
  const char checked = ByteOf(p610, at);
  for (const bool putBack : {false, true}) {
    SCOPED_TRACE(putBack ? "written and put back" : "written and left");
    {
      const auto shared = Loaded(TableLayout::kShared);
      ASSERT_EQ(shared->HoldingOf(TableId::k6to10), TableHolding::kMapped);
      const int fd = DescriptorOf(p610);
      ASSERT_GE(fd, 0);
      ASSERT_EQ(::fcntl(fd, F_SETLEASE, F_UNLCK), 0);
      WriteInPlace(p610, at, 40);
      if (putBack) WriteInPlace(p610, at, checked);
      const SolveResult r = Solve(kRequest, *shared);
      if (putBack && r.outcome == SolveResult::Outcome::kSolved)
        EXPECT_EQ(r.length, 20);
      else
        EXPECT_EQ(r.outcome, SolveResult::Outcome::kTablesChanged);
    }
    WriteInPlace(p610, at, checked);
    AgeFile(p610);
  }
}

// A file cut short once its lease was taken away loses the pages past its
// new end: the first read there ends the program with the message its
// handler was given, exit status 1, not a crash and not a result.
TEST_F(SharedTableTest, AFileCutShortAfterItsLeaseWasTakenAwayEndsTheProgramWithItsMessage) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        EndWithMessageOnCutTableFile("table file p610 was cut short\n");
        const auto shared = Loaded(TableLayout::kShared);
        const int fd = DescriptorOf(folder / "p610");
        if (fd < 0 || ::fcntl(fd, F_SETLEASE, F_UNLCK) != 0) std::_Exit(2);
        fs::resize_file(folder / "p610", 0);
        Solve(kRequest, *shared);
        std::_Exit(3);
      },
      ::testing::ExitedWithCode(1), "table file p610 was cut short");
}

// A write through a writable mapping whose page was already written moves
// no time. A file that somebody holds open for writing is therefore never
// mapped: it is copied, and the copy checked; a writer that comes later is
// seen at the next result, and the bytes checked again.
TEST_F(SharedTableTest, AFileOpenForWritingIsCopiedNotMapped) {
  const fs::path p610 = folder / "p610";
  const auto size = static_cast<std::size_t>(fs::file_size(p610));
  const std::size_t at = ReadByTheTwenty();
  const auto mapWritable = [&] {
    const int fd = ::open(p610.c_str(), O_RDWR);
    void* mapping = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    ::close(fd);
    auto* bytes = static_cast<char*>(mapping);
    bytes[at] = bytes[at];  // dirtied: later writes fault no more
    return bytes;
  };
  {
    char* writer = mapWritable();
    const auto shared = Loaded(TableLayout::kShared);
    const auto automatic = Loaded(TableLayout::kAuto);
    for (const TableSet* set : {shared.get(), automatic.get()})
      EXPECT_EQ(set->LayoutOf(TableId::k6to10), TableLayout::kPrivate);
    writer[at] = 40;
    EXPECT_EQ(Solve(kRequest, *shared).length, 20);
    ::munmap(writer, size);
  }
  fs::copy_file(fs::path(TESSARION_TABLE_CACHE) / "p610", p610,
                fs::copy_options::overwrite_existing);
  AgeFile(p610);
  const auto shared = Loaded(TableLayout::kShared);
  ASSERT_EQ(shared->LayoutOf(TableId::k6to10), TableLayout::kShared);
  char* writer = mapWritable();
  EXPECT_EQ(Solve(kRequest, *shared).length, 20) << "open for writing, bytes unchanged";
  writer[at] = 40;
  EXPECT_FALSE(shared->Unchanged(TableId::k6to10));
  EXPECT_EQ(Solve(kRequest, *shared).outcome, SolveResult::Outcome::kTablesChanged);
  ::munmap(writer, size);
}

// A write that lands while a load checks the file: the identity taken
// before the check has moved, so the mapping is not kept; the file is read
// again into memory of the process, checked as read, and refused.
TEST_F(SharedTableTest, AWriteDuringTheCheckIsNeverTakenForTheTable) {
  struct WriteWhileChecking : RecordingEvents {
    WriteWhileChecking(fs::path file) : RecordingEvents(false), file_(std::move(file)) {}
    void TableWork(const TableProgress& p) override {
      RecordingEvents::TableWork(p);
      if (!written_ && p.table == TableId::k6to10) {
        written_ = true;
        // A value the range check allows: only the digest can tell.
        const char was = ByteOf(file_, ReadByTheTwenty());
        WriteInPlace(file_, ReadByTheTwenty(), static_cast<char>(was > 0 ? was - 1 : was + 1));
      }
    }
    fs::path file_;
    bool written_ = false;
  };
  for (const TableLayout layout : {TableLayout::kShared, TableLayout::kAuto}) {
    TearDown();
    SetUp();
    WriteWhileChecking events(folder / "p610");
    TableSet set{folder, layout};
    EXPECT_EQ(set.Load(TableId::k6to10, events).state, TableState::kDamaged);
    EXPECT_FALSE(set.Loaded(TableId::k6to10));
  }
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
