// Table files under faults of the system and of their content: a disk that
// fills up while a table is saved, a read-only folder, no memory for the 7-8
// pair, and files of the right size whose content is not a finished table.
#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <new>

#include "recording_host.h"
#include "table_folder.h"
#include "tables/indexing.h"
#include "tables/pattern_database.h"
#include "tables/table_check.h"
#include "tables/table_memory.h"

namespace tessarion {
namespace {

namespace fs = std::filesystem;
using testing::RecordingHost;

constexpr TileGroup kFourTiles{1, 4};  // 43680 entries: a save that spans pages
constexpr TileGroup kP79{7, 9};

std::vector<std::int8_t> TableOf(TileGroup group, std::int8_t fill = 0) {
  return std::vector<std::int8_t>(static_cast<std::size_t>(GroupTableSize(group.Size())), fill);
}

std::vector<std::int8_t> ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<std::int8_t>(std::istreambuf_iterator<char>(in), {});
}

void WriteFile(const fs::path& path, const std::vector<std::int8_t>& bytes) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
}

// Mounts in a mount namespace of this process's own, so that nothing is seen
// outside it and everything goes with the process. Empty on success,
// otherwise why the system refused.
std::string PrivateMounts() {
  static const std::string refusal = []() -> std::string {
    if (unshare(CLONE_NEWNS) != 0) return std::string("unshare: ") + std::strerror(errno);
    if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
      return std::string("private /: ") + std::strerror(errno);
    return {};
  }();
  return refusal;
}

// A table folder of its own for every test, and what a test mounts on it.
class TableFaultTest : public testing::TableFolderTest {
 protected:
  void TearDown() override {
    if (mounted_) umount2(folder_.c_str(), MNT_DETACH);
    TableFolderTest::TearDown();
  }

  // A tmpfs of `bytes` on the folder; false (and the reason) when the
  // system does not allow it.
  bool MountSmallDisk(std::size_t bytes, std::string& refusal) {
    refusal = PrivateMounts();
    if (refusal.empty() &&
        mount("tmpfs", folder_.c_str(), "tmpfs", 0, ("size=" + std::to_string(bytes)).c_str()) != 0)
      refusal = std::string("mount tmpfs: ") + std::strerror(errno);
    mounted_ = refusal.empty();
    return mounted_;
  }
  // The folder, with what it holds, made read-only by a bind mount.
  bool MakeReadOnly(std::string& refusal) {
    refusal = PrivateMounts();
    if (refusal.empty() && mount(folder_.c_str(), folder_.c_str(), nullptr, MS_BIND, nullptr) != 0)
      refusal = std::string("bind mount: ") + std::strerror(errno);
    mounted_ = refusal.empty();
    if (mounted_ &&
        mount(nullptr, folder_.c_str(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) != 0)
      refusal = std::string("read-only remount: ") + std::strerror(errno);
    return refusal.empty();
  }

  bool mounted_ = false;
};

// Lowers the largest file this process may write; a write past it fails
// with EFBIG instead of raising SIGXFSZ.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &saved_);
    previous_ = signal(SIGXFSZ, SIG_IGN);
    rlimit lowered = saved_;
    lowered.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &lowered);
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &saved_);
    signal(SIGXFSZ, previous_);
  }

 private:
  rlimit saved_{};
  sighandler_t previous_;
};

// A save that runs out of room leaves the old file, or none, and the table
// in memory, and says so. The old file here is one of the wrong size, the
// only kind a build replaces.
TEST_F(TableFaultTest, FullDiskLeavesTheOldFileOrNone) {
  struct Case {
    const char* what;
    bool smallDisk;  // else a file-size limit
    bool oldFile;
    bool large;
  };
  const Case cases[] = {
      {"8 KiB file-size limit, no old file", false, false, true},
      {"8 KiB file-size limit, old file", false, true, false},
      {"16 KiB disk, no old file", true, false, false},
      {"16 KiB disk, old file", true, true, true},
  };
  const std::string name = TableFile(kFourTiles.first, kFourTiles.last);
  const std::vector<std::int8_t> oldFile(100, 7);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string refusal;
    if (c.smallDisk && !mounted_ && !MountSmallDisk(16 << 10, refusal))
      GTEST_SKIP() << "no small disk here (" << refusal << ")";
    fs::remove(File(name));
    if (c.oldFile) WriteFile(File(name), oldFile);
    host_.log.clear();

    auto table = TableOf(kFourTiles);
    {
      std::unique_ptr<FileSizeLimit> limit;
      if (!c.smallDisk) limit = std::make_unique<FileSizeLimit>(8 << 10);
      if (c.large)
        EXPECT_EQ(LoadOrBuildLargePatternDatabase(table.data(), 1, 4, false), 0);
      else
        LoadOrBuildPatternDatabase(table.data(), 1, 4, false);
    }
    EXPECT_EQ(CheckTable(table.data(), kFourTiles), "") << "the built table stays in memory";
    ASSERT_GE(host_.log.size(), 2u);
    EXPECT_EQ(host_.log[host_.log.size() - 2], "saving file " + name);
    const std::string reason = c.smallDisk ? "No space left on device" : "File too large";
    EXPECT_EQ(host_.log.back(), "could not save file " + name + " (" + reason +
                                    "); the table is kept in memory only");
    if (c.oldFile) {
      EXPECT_EQ(ReadFile(File(name)), oldFile);
      EXPECT_EQ(FolderEntries(), std::vector<std::string>{name});
    } else {
      EXPECT_TRUE(FolderEntries().empty());
    }
  }
}

// A read-only folder: its tables are read (a design that opened them for
// writing would take them as missing), new ones are built but not saved.
TEST_F(TableFaultTest, ReadOnlyFolder) {
  auto p79 = TableOf(kP79);
  LoadOrBuildPatternDatabase(p79.data(), kP79.first, kP79.last, false);
  std::string refusal;
  if (!MakeReadOnly(refusal)) GTEST_SKIP() << "no read-only mount here (" << refusal << ")";

  host_.log.clear();
  auto loaded = TableOf(kP79);
  EXPECT_EQ(LoadOrBuildLargePatternDatabase(loaded.data(), kP79.first, kP79.last, true), 0);
  EXPECT_EQ(loaded, p79);
  EXPECT_EQ(host_.log, (std::vector<std::string>{"reading from file p79", " done"}));

  host_.log.clear();
  auto built = TableOf(kFourTiles);
  LoadOrBuildPatternDatabase(built.data(), kFourTiles.first, kFourTiles.last, false);
  EXPECT_EQ(CheckTable(built.data(), kFourTiles), "");
  EXPECT_EQ(host_.log.back(),
            "could not save file p14 (Read-only file system); the table is kept in memory only");
  EXPECT_EQ(FolderEntries(), std::vector<std::string>{"p79"});
}

// The 7-8 pair's own tables can be had, their work memory cannot: each form
// returns -1 after the memory message, touches neither the table nor the
// disk, and gives back what it took.
TEST_F(TableFaultTest, NoWorkMemoryForTheSevenEightPair) {
  for (const TileGroup g : {TileGroup{1, 7}, TileGroup{8, 15}}) {
    SCOPED_TRACE(TableFile(g.first, g.last));
    const auto bytes = static_cast<std::size_t>(GroupTableSize(g.Size()));
    auto* table = static_cast<std::int8_t*>(AllocateTableMemory(bytes));
    const std::size_t held = AllocatedTableBytes();
    SetAllocationLimit(held + (std::size_t{1} << 20));
    host_.memoryMessages.clear();
    EXPECT_EQ(LoadOrBuildLargePatternDatabase(table, g.first, g.last, false), -1);
    SetAllocationLimit(0);
    EXPECT_EQ(host_.memoryMessages.size(), 1u);
    EXPECT_TRUE(host_.log.empty());
    EXPECT_EQ(AllocatedTableBytes(), held);
    EXPECT_EQ(table[0], 0);
    EXPECT_EQ(table[bytes - 1], 0);
    ReleaseTableMemory(table, bytes);
  }
  EXPECT_TRUE(FolderEntries().empty());
}

// Files of the right size whose content cannot be a finished table are
// treated as files of the wrong size are: a line, the table not loaded, and
// built and saved anew when building is allowed.
TEST_F(TableFaultTest, ImplausibleContentIsNotUsed) {
  auto good = TableOf(kP79);
  LoadOrBuildPatternDatabase(good.data(), kP79.first, kP79.last, false);
  const std::size_t goal = static_cast<std::size_t>(RankGroup(IdentityBoard(), 7, 9));
  struct Case {
    std::size_t entry;
    std::int8_t value;
    std::string fault;
  };
  const Case cases[] = {
      {0, 0, "entry 0 holds 0"},
      {goal, 3, "entry 1575, the goal's, holds 3"},
      {1000, 127, "entry 1000 holds 127"},  // the mark of an unfinished build
      {3359, -5, "entry 3359 holds -5"},
      {2000, 14, "entry 2000 holds 14"},  // above the largest, 13
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fault);
    auto garbage = good;
    garbage[c.entry] = c.value;
    WriteFile(File("p79"), garbage);
    EXPECT_EQ(CheckTable(garbage.data(), kP79), c.fault);
    EXPECT_EQ(InspectTableFile(7, 9), TableFileState::kPresent) << "its size is right";
    const std::string refused = "file p79 is not a finished table (" + c.fault + "); not used";

    host_.log.clear();
    auto table = TableOf(kP79);
    EXPECT_EQ(LoadOrBuildLargePatternDatabase(table.data(), 7, 9, true), -1);
    EXPECT_EQ(host_.log, (std::vector<std::string>{"reading from file p79", refused}));
    EXPECT_EQ(table, TableOf(kP79)) << "not loaded";

    host_.log.clear();
    LoadOrBuildPatternDatabase(table.data(), 7, 9, false);
    ASSERT_GE(host_.log.size(), 3u);
    EXPECT_EQ(host_.log[1], refused);
    EXPECT_EQ(host_.log[2], "generating table p79");
    EXPECT_EQ(host_.log.back(), "done ");
    EXPECT_EQ(table, good);
    EXPECT_EQ(ReadFile(File("p79")), good);
  }
}

// The check sees a table in pieces of any size as it sees it whole, and
// passes a table built here.
TEST(TableCheck, PiecesOfAnySizeGiveTheSameVerdict) {
  RecordingHost host;
  auto table = TableOf(kP79);
  fs::path folder = fs::temp_directory_path() / ("tessarion-check-" + std::to_string(getpid()));
  fs::create_directories(folder);
  SetTableFolder(folder);
  LoadOrBuildPatternDatabase(table.data(), kP79.first, kP79.last, false);
  SetTableFolder({});
  fs::remove_all(folder);
  ASSERT_EQ(CheckTable(table.data(), kP79), "");

  for (const std::size_t entry :
       {std::size_t{0}, std::size_t{31}, std::size_t{32}, std::size_t{1575}, std::size_t{3359}}) {
    for (const std::int8_t value : {std::int8_t{0}, std::int8_t{14}, std::int8_t{-1}}) {
      auto bad = table;
      if (bad[entry] == value) continue;
      bad[entry] = value;
      const std::string whole = CheckTable(bad.data(), kP79);
      EXPECT_NE(whole, "") << "entry " << entry << " = " << int{value};
      for (const std::size_t piece :
           {std::size_t{1}, std::size_t{33}, std::size_t{1575}, std::size_t{4096}}) {
        TableCheck check(kP79);
        for (std::size_t at = 0; at < bad.size(); at += piece)
          check.Piece(bad.data() + at, std::min(piece, bad.size() - at));
        EXPECT_EQ(check.Fault(), whole) << "pieces of " << piece;
      }
    }
  }
  EXPECT_EQ(LargestTableEntry({8, 15}), 38);
  EXPECT_EQ(LargestTableEntry({1, 3}), 126) << "not one of the eight: below the mark 127";
}

}  // namespace
}  // namespace tessarion
