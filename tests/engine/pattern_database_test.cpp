// Pattern databases: the blank regions, the fast build against the design's
// own level-by-level method, and the table files with their faults.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <new>
#include <numeric>
#include <optional>
#include <span>
#include <thread>

#include "recording_events.h"
#include "reference_pattern_database.h"
#include "table_folder_fixture.h"
#include "tables/file_saving.h"
#include "tables/indexing.h"
#include "tables/pattern_builder.h"
#include "tables/table_memory.h"
#include "tessarion/table_entries.h"
#include "tessarion/tables.h"

namespace tessarion {
namespace {

namespace fs = std::filesystem;
using testing::RecordingEvents;

constexpr const char* kMemoryMessage =
    "You do not have enough memory to use this heuristics.\n"
    "You must have at least Windows 64 bit with 6 GB of RAM.";

std::vector<std::int8_t> TableOf(TileGroup group, std::int8_t fill = 0) {
  return std::vector<std::int8_t>(static_cast<std::size_t>(GroupTableSize(group.Size())), fill);
}
std::vector<std::int8_t> TableOf(TableId table, std::int8_t fill = 0) {
  return std::vector<std::int8_t>(Table(table).bytes, fill);
}

// Builds the group's table with the builder alone, which takes any group,
// not only the catalogue's; the events go to `events`. Whether it finished.
bool BuildGroup(std::vector<std::int8_t>& table, TileGroup group, EventSink& events,
                const PatternBuildSettings& settings = {}) {
  const std::size_t workBytes = PatternBuildWorkBytes(group.Size(), settings);
  void* work = AllocateTableMemory(workBytes);
  const bool built =
      BuildPatternTable(table.data(), group, work, {events, std::nullopt, nullptr, settings});
  ReleaseTableMemory(work, workBytes);
  return built;
}

std::vector<std::string> LevelLines(const std::vector<std::string>& log) {
  std::vector<std::string> lines;
  for (const std::string& line : log)
    if (line.starts_with("depth: ")) lines.push_back(line);
  return lines;
}

std::vector<std::int8_t> ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<std::int8_t>(std::istreambuf_iterator<char>(in), {});
}

void WriteFile(const fs::path& path, std::size_t bytes, char fill) {
  std::ofstream(path, std::ios::binary) << std::string(bytes, fill);
}

// A build to compare with the design's own method.
struct BuildCase {
  TileGroup group;
  int threads;         // 0: one per core
  int entryShift = 0;  // table entries in blocks of 2^entryShift ranks
};

// Every test works in a fresh table folder of its own.
class PatternDatabaseTest : public testing::TableFolderTest {
 protected:
  // The fast build gives the same bytes and the same level lines as the
  // design's own method, with any number of threads.
  void ExpectSameAsTheDesignsMethod(const BuildCase& c) {
    const auto [first, last] = c.group;
    SCOPED_TRACE("group " + std::to_string(first) + ".." + std::to_string(last));
    // The design's method takes seconds for five tiles: once per group.
    struct Reference {
      std::vector<std::int8_t> table;
      std::vector<std::string> lines;
    };
    static std::map<std::pair<int, int>, Reference> references;
    auto [known, added] = references.try_emplace({first, last});
    if (added)
      known->second.lines = testing::ReferencePatternDatabase(known->second.table, first, last);
    const std::vector<std::int8_t>& expected = known->second.table;
    const std::vector<std::string>& expectedLines = known->second.lines;

    host_.log.clear();
    buildSettings_.threads = c.threads;
    buildSettings_.entryBlockShift = c.entryShift;
    auto table = TableOf(c.group);
    EXPECT_TRUE(BuildGroup(table, c.group, host_, buildSettings_));

    EXPECT_EQ(table, expected);
    const auto lines = LevelLines(host_.log);
    EXPECT_EQ(lines, expectedLines);
    EXPECT_EQ(std::count(table.begin(), table.end(), 127), 0);
    std::int64_t counted = 0;
    for (const std::string& line : lines) counted += std::stoll(line.substr(line.rfind(' ')));
    EXPECT_EQ(counted, static_cast<std::int64_t>(table.size()) - 1);
  }
};

TEST(BlankRegion, FloodFillsTheEmptyCellsReachableFromTheStart) {
  // Tiles on the snake cells 1, 6, 9, 14 (the second column) cut the board.
  Board board{};
  for (int c : {1, 6, 9, 14}) board[c] = 5;
  Board work = board;
  FloodBlankRegion(work, 0);
  for (int c = 0; c < 16; ++c) {
    const bool leftColumn = c == 0 || c == 7 || c == 8 || c == 15;
    EXPECT_EQ(work[c], leftColumn ? -1 : board[c]) << "cell " << c;
  }
  Board untouched = board;
  FloodBlankRegion(untouched, 1);  // holds a tile
  EXPECT_EQ(untouched, board);
}

TEST(BlankRegion, MaskHoldsTheRegionCellsThatTouchAGroupTile) {
  struct Case {
    std::vector<int> tiles;  // cells holding a group tile
    int cell;
    std::uint16_t mask;
  };
  const Case cases[] = {
      {{1, 6, 9, 14}, 0, 0x8181},  // left column, every cell beside the wall
      {{1, 6, 9, 14}, 3, 0x2424},  // the other side: cells 2, 5, 10, 13
      {{15}, 0, 0x4100},           // one tile in a corner: its neighbours 14 and 8
      {{}, 0, 0},                  // no group tile: nothing touches one
      {{0, 2, 6}, 1, 0x0002},      // a region of one cell
  };
  for (const Case& c : cases) {
    Board board{};
    for (int t : c.tiles) board[t] = 3;
    EXPECT_EQ(BlankRegionMask(board, c.cell), c.mask) << "from cell " << c.cell;
  }
}

TEST_F(PatternDatabaseTest, P79LogLinesAndKnownEntries) {
  auto table = TableOf(TableId::k7to9);
  EXPECT_TRUE(LoadOrBuild(table.data(), TableId::k7to9).Ok());
  const std::vector<std::string> expected = {"generating table p79",    "depth: 1   count:  6",
                                             "depth: 2   count:  22",   "depth: 3   count:  71",
                                             "depth: 4   count:  173",  "depth: 5   count:  360",
                                             "depth: 6   count:  574",  "depth: 7   count:  685",
                                             "depth: 8   count:  630",  "depth: 9   count:  452",
                                             "depth: 10   count:  252", "depth: 11   count:  101",
                                             "depth: 12   count:  28",  "depth: 13   count:  5",
                                             "saving file p79",         "done "};
  EXPECT_EQ(host_.log, expected);
  EXPECT_EQ(*std::max_element(table.begin(), table.end()), 13);
  EXPECT_EQ(table[0], 7);
  EXPECT_EQ(table[1575], 0);
  EXPECT_EQ(ReadFile(File("p79")), table);
  EXPECT_EQ(FolderEntries(), std::vector<std::string>{"p79"});  // no temporary file left
  EXPECT_GT(host_.pumps, 0);
}

// A group outside the catalogue: the builder takes any group.
TEST_F(PatternDatabaseTest, Group1To3) {
  auto table = TableOf(TileGroup{1, 3});
  EXPECT_TRUE(BuildGroup(table, {1, 3}, host_));
  const auto levels = LevelLines(host_.log);
  ASSERT_EQ(levels.size(), 15u);
  EXPECT_EQ(levels.front(), "depth: 1   count:  4");
  EXPECT_EQ(table[0], 3);
}

TEST_F(PatternDatabaseTest, FastBuildMatchesTheDesignsMethod) {
  const BuildCase cases[] = {
      {{7, 9}, 0},
      {{1, 3}, 0},
      {{1, 5}, 0},
      {{6, 10}, 1},
      {{6, 10}, 2},
      {{11, 15}, 0},
      // The 7- and 8-tile builds write their entries in blocks.
      {{7, 9}, 1, 6},
      {{1, 5}, 2, 12},
  };
  for (const BuildCase& c : cases) ExpectSameAsTheDesignsMethod(c);
}

// Portable binaries carry a second copy of the builder for processors with
// AVX2 and BMI2 and choose it at run time: the copy for any x86-64 processor
// builds the same tables.
TEST_F(PatternDatabaseTest, PortableBuilderMatchesTheDesignsMethod) {
  buildSettings_.portableOnly = true;
  for (const BuildCase& c : {BuildCase{{7, 9}, 0}, BuildCase{{1, 5}, 2, 12}})
    ExpectSameAsTheDesignsMethod(c);
}

// The design's method takes over half a minute per six-tile group; run with
// --gtest_also_run_disabled_tests.
TEST_F(PatternDatabaseTest, DISABLED_FastBuildMatchesTheDesignsMethodOnSixTiles) {
  for (const BuildCase& c : {BuildCase{{1, 6}, 0}, BuildCase{{10, 15}, 0}})
    ExpectSameAsTheDesignsMethod(c);
}

TEST_F(PatternDatabaseTest, ReadingBackGivesTheBuiltTable) {
  auto built = TableOf(TableId::k7to9);
  LoadOrBuild(built.data(), TableId::k7to9);
  for (bool loadOnly : {true, false}) {
    host_.log.clear();
    auto small = TableOf(TableId::k7to9);
    EXPECT_TRUE(LoadOrBuild(small.data(), TableId::k7to9, loadOnly).Ok());
    EXPECT_EQ(small, built);
    auto large = TableOf(TableId::k7to9);
    EXPECT_TRUE(LoadOrBuild(large.data(), TableId::k7to9, loadOnly, true).Ok());
    EXPECT_EQ(large, built);
    const std::vector<std::string> lines = {"reading from file p79", " done"};
    EXPECT_EQ(host_.log, (std::vector<std::string>{lines[0], lines[1], lines[0], lines[1]}));
  }
}

TEST_F(PatternDatabaseTest, LoadOnlyWithoutAFileDoesNothing) {
  auto table = TableOf(TableId::k7to9, 42);
  EXPECT_EQ(LoadOrBuild(table.data(), TableId::k7to9, true).state, TableState::kMissing);
  EXPECT_TRUE(host_.log.empty());
  EXPECT_TRUE(FolderEntries().empty());
  EXPECT_EQ(table, TableOf(TableId::k7to9, 42));
}

TEST_F(PatternDatabaseTest, FileOfTheWrongSizeIsNeverUsed) {
  auto reference = TableOf(TableId::k7to9);
  testing::ReferencePatternDatabase(reference, 7, 9);
  for (const std::size_t bytes : {std::size_t{0}, std::size_t{100}, std::size_t{3359},
                                  std::size_t{3361}, std::size_t{10000}}) {
    SCOPED_TRACE(std::to_string(bytes) + " bytes");
    const std::string wrongSize = "file p79 has the wrong size (" + std::to_string(bytes) +
                                  " bytes instead of 3360); not used";
    WriteFile(File("p79"), bytes, 1);
    EXPECT_EQ(InspectState(TableId::k7to9), TableState::kWrongSize);

    // Load only: a line, and the table stays as it was.
    host_.log.clear();
    auto table = TableOf(TableId::k7to9);
    EXPECT_EQ(LoadOrBuild(table.data(), TableId::k7to9, true).state, TableState::kWrongSize);
    EXPECT_EQ(host_.log, std::vector<std::string>{wrongSize});
    EXPECT_EQ(table, TableOf(TableId::k7to9));

    // Otherwise it is built and saved as for a missing file.
    host_.log.clear();
    EXPECT_TRUE(LoadOrBuild(table.data(), TableId::k7to9).Ok());
    ASSERT_GE(host_.log.size(), 2u);
    EXPECT_EQ(host_.log[0], wrongSize);
    EXPECT_EQ(host_.log[1], "generating table p79");
    EXPECT_EQ(host_.log.back(), "done ");
    EXPECT_EQ(table, reference);
    EXPECT_EQ(ReadFile(File("p79")), reference);
    EXPECT_EQ(InspectState(TableId::k7to9), TableState::kOk);
  }
}

TEST_F(PatternDatabaseTest, UnwritableFolderKeepsTheTableInMemory) {
  // A folder below a regular file cannot be created, even by root.
  WriteFile(File("plain"), 1, 0);
  tableFolder_ = File("plain") / "tables";
  auto reference = TableOf(TableId::k7to9);
  testing::ReferencePatternDatabase(reference, 7, 9);

  auto small = TableOf(TableId::k7to9);
  const TableOutcome outcome = LoadOrBuild(small.data(), TableId::k7to9);
  EXPECT_TRUE(outcome.Ok());
  EXPECT_TRUE(outcome.built);
  EXPECT_FALSE(outcome.saved);
  EXPECT_EQ(small, reference);
  ASSERT_GE(host_.log.size(), 2u);
  EXPECT_EQ(host_.log[host_.log.size() - 2], "saving file p79");
  EXPECT_EQ(host_.log.back(), "could not save file p79 (folder " +
                                  (File("plain") / "tables").string() +
                                  " cannot be created: Not a directory); the table is kept in "
                                  "memory only");

  auto large = TableOf(TableId::k7to9);
  EXPECT_TRUE(LoadOrBuild(large.data(), TableId::k7to9, false, true).Ok());
  EXPECT_EQ(large, reference);
  EXPECT_EQ(FolderEntries(), std::vector<std::string>{"plain"});
}

TEST_F(PatternDatabaseTest, BuildWithoutSavingLeavesTheFolderAsItWas) {
  auto reference = TableOf(TableId::k7to9);
  testing::ReferencePatternDatabase(reference, 7, 9);
  // A file that cannot be used is built anew in memory and left as it is.
  WriteFile(File("p79"), 100, 1);
  TableSet tables{TableFolderPath(), TableLayout::kPrivate};
  const TableId p79 = TableId::k7to9;
  const TableOutcome outcome =
      tables.Build(std::span(&p79, 1), host_, nullptr, TableSaving::kNone).front();
  EXPECT_TRUE(outcome.Ok());
  EXPECT_TRUE(outcome.built);
  EXPECT_FALSE(outcome.saved);
  EXPECT_EQ(outcome.message, "");
  EXPECT_TRUE(tables.Loaded(p79));
  EXPECT_TRUE(std::equal(reference.begin(), reference.end(), TableEntries(tables, p79)));
  EXPECT_EQ(host_.log.front(), "file p79 has the wrong size (100 bytes instead of 3360); not used");
  EXPECT_EQ(host_.log[1], "generating table p79");
  EXPECT_TRUE(host_.log.back().starts_with("depth: ")) << host_.log.back();
  EXPECT_EQ(FolderEntries(), std::vector<std::string>{"p79"});
  EXPECT_EQ(fs::file_size(File("p79")), 100u);
}

TEST_F(PatternDatabaseTest, FailedConsistencyCheckSavesNothing) {
  buildSettings_.failCheck = true;
  auto small = TableOf(TableId::k7to9);
  EXPECT_EQ(LoadOrBuild(small.data(), TableId::k7to9).state, TableState::kBuildFailed);
  EXPECT_EQ(host_.log.front(), "generating table p79");
  EXPECT_EQ(host_.log.back(), "FEHLER");
  EXPECT_EQ(small, TableOf(TableId::k7to9));  // not loaded

  host_.log.clear();
  auto large = TableOf(TableId::k7to9);
  EXPECT_EQ(LoadOrBuild(large.data(), TableId::k7to9, false, true).state, TableState::kBuildFailed);
  EXPECT_EQ(host_.log.back(), "Error while generating table. Aborted");
  EXPECT_EQ(large[0], 0);
  EXPECT_TRUE(FolderEntries().empty());
}

TEST_F(PatternDatabaseTest, LackOfWorkMemory) {
  SetAllocationLimit(AllocatedTableBytes() + 1000);
  auto table = TableOf(TableId::k7to9, 42);
  const TableOutcome large = LoadOrBuild(table.data(), TableId::k7to9, false, true);
  EXPECT_EQ(large.state, TableState::kOutOfMemory);
  EXPECT_EQ(large.message, kMemoryMessage);
  EXPECT_TRUE(host_.log.empty());
  EXPECT_EQ(table, TableOf(TableId::k7to9, 42));

  // The small form says what it builds first.
  EXPECT_EQ(LoadOrBuild(table.data(), TableId::k7to9).state, TableState::kOutOfMemory);
  EXPECT_EQ(host_.log, std::vector<std::string>{"generating table p79"});
  EXPECT_TRUE(FolderEntries().empty());
}

TEST_F(PatternDatabaseTest, InspectTableFile) {
  EXPECT_EQ(InspectState(TableId::k7to9), TableState::kMissing);
  WriteFile(File("p79"), 3360, 1);
  EXPECT_EQ(InspectState(TableId::k7to9), TableState::kOk);
  WriteFile(File("p79"), 3359, 1);
  EXPECT_EQ(InspectState(TableId::k7to9), TableState::kWrongSize);
  fs::remove(File("p79"));
  fs::create_directory(File("p79"));
  EXPECT_EQ(InspectState(TableId::k7to9), TableState::kNotRegular);
  // The files are named "p", the first tile and the last: p15, p1115, ...
  for (const TableInfo& t : kTables)
    EXPECT_EQ(t.file, "p" + std::to_string(t.first) + std::to_string(t.last));
}

// The events may go to the window's own thread: the helper threads of a
// build never send any. The build's progress grows to 1.
class ThreadCheckingEvents : public RecordingEvents {
 public:
  void Pump() override {
    RecordingEvents::Pump();
    foreign += std::this_thread::get_id() != owner;
  }
  void TableWork(const TableProgress& p) override {
    foreign += std::this_thread::get_id() != owner;
    if (p.phase == TablePhase::kGenerating) progress.push_back(p.fraction);
  }
  void Log(std::string_view line) override {
    RecordingEvents::Log(line);
    foreign += std::this_thread::get_id() != owner;
  }
  std::thread::id owner = std::this_thread::get_id();
  int foreign = 0;
  std::vector<double> progress;
};

TEST_F(PatternDatabaseTest, EventsComeFromTheCallingThreadOnly) {
  ThreadCheckingEvents host;
  auto table = TableOf(TableId::k1to6);
  BuildTableFile(TableFolderPath(), Table(TableId::k1to6), false, table.data(), host, nullptr,
                 {.threads = 2});
  EXPECT_EQ(host.foreign, 0);
  EXPECT_GT(host.pumps, 0);
  ASSERT_FALSE(host.progress.empty());
  EXPECT_TRUE(std::is_sorted(host.progress.begin(), host.progress.end()));
  EXPECT_EQ(host.progress.back(), 1.0);
}

TEST(TableMemory, BlocksAreZeroFilledAlignedAndCounted) {
  const std::size_t before = AllocatedTableBytes();
  for (const std::size_t bytes : {std::size_t{1}, std::size_t{5000}, std::size_t{9} << 20}) {
    auto* block = static_cast<std::uint8_t*>(AllocateTableMemory(bytes));
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % 4096, 0u);
    EXPECT_EQ(AllocatedTableBytes(), before + bytes);
    EXPECT_TRUE(std::all_of(block, block + bytes, [](std::uint8_t b) { return b == 0; }));
    block[bytes - 1] = 1;
    ReleaseTableMemory(block, bytes);
    EXPECT_EQ(AllocatedTableBytes(), before);
  }
}

TEST(TableMemory, LimitRefusesBlocksThatWouldPassIt) {
  const std::size_t before = AllocatedTableBytes();
  SetAllocationLimit(before + 10000);
  EXPECT_EQ(AllocationLimit(), before + 10000);
  void* fits = AllocateTableMemory(6000);
  EXPECT_THROW(AllocateTableMemory(6000), std::bad_alloc);
  EXPECT_EQ(AllocatedTableBytes(), before + 6000);
  ReleaseTableMemory(fits, 6000);
  SetAllocationLimit(0);
  EXPECT_THROW(AllocateTableMemory(std::size_t{1} << 62), std::bad_alloc);
  EXPECT_EQ(AllocatedTableBytes(), before);
}

}  // namespace
}  // namespace tessarion
