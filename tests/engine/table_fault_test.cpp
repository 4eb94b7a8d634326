// Table files under faults of the system and of their content: a disk that
// fills up while a table is saved, a read-only folder, no memory for the 7-8
// pair, and files of the right size whose content is not a finished table.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <new>
#include <optional>

#include "recording_events.h"
#include "table_folder_fixture.h"
#include "tables/file_saving.h"
#include "tables/indexing.h"
#include "tables/leftover_files.h"
#include "tables/table_check.h"
#include "tables/table_digest.h"
#include "tables/table_memory.h"

namespace tessarion {
namespace {

namespace fs = std::filesystem;
using testing::RecordingEvents;

constexpr TableId kP15 = TableId::k1to5;  // 524160 entries: a save that spans pages
constexpr TableId kP79 = TableId::k7to9;

std::vector<std::int8_t> TableOf(TableId table, std::int8_t fill = 0) {
  return std::vector<std::int8_t>(Table(table).bytes, fill);
}

std::string FileOf(TableId table) { return std::string(Table(table).file); }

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
  const std::string name = FileOf(kP15);
  const std::vector<std::int8_t> oldFile(100, 7);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string refusal;
    if (c.smallDisk && !mounted_ && !MountSmallDisk(16 << 10, refusal))
      GTEST_SKIP() << "no small disk here (" << refusal << ")";
    fs::remove(File(name));
    if (c.oldFile) WriteFile(File(name), oldFile);
    host_.log.clear();

    auto table = TableOf(kP15);
    {
      std::unique_ptr<FileSizeLimit> limit;
      if (!c.smallDisk) limit = std::make_unique<FileSizeLimit>(8 << 10);
      const TableOutcome outcome = LoadOrBuild(table.data(), kP15, false, c.large);
      EXPECT_TRUE(outcome.Ok());
      EXPECT_FALSE(outcome.saved);
    }
    EXPECT_EQ(CheckTable(table.data(), kP15), "") << "the built table stays in memory";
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
  LoadOrBuild(p79.data(), kP79);
  std::string refusal;
  if (!MakeReadOnly(refusal)) GTEST_SKIP() << "no read-only mount here (" << refusal << ")";

  host_.log.clear();
  auto loaded = TableOf(kP79);
  EXPECT_TRUE(LoadOrBuild(loaded.data(), kP79, true).Ok());
  EXPECT_EQ(loaded, p79);
  EXPECT_EQ(host_.log, (std::vector<std::string>{"reading from file p79", " done"}));

  host_.log.clear();
  auto built = TableOf(kP15);
  LoadOrBuild(built.data(), kP15);
  EXPECT_EQ(CheckTable(built.data(), kP15), "");
  EXPECT_EQ(host_.log.back(), "could not save file p15 (folder " + TableFolderPath().string() +
                                  " cannot be written: Read-only file system); the table is kept "
                                  "in memory only");
  EXPECT_EQ(FolderEntries(), std::vector<std::string>{"p79"});
}

// The 7-8 pair's own tables can be had, their work memory cannot: the build
// says so with the memory message, touches neither the table nor the disk,
// and gives back what it took.
TEST_F(TableFaultTest, NoWorkMemoryForTheSevenEightPair) {
  for (const TableId id : {TableId::k1to7, TableId::k8to15}) {
    SCOPED_TRACE(FileOf(id));
    const std::size_t bytes = Table(id).bytes;
    auto* table = static_cast<std::int8_t*>(AllocateTableMemory(bytes));
    const std::size_t held = AllocatedTableBytes();
    SetAllocationLimit(held + (std::size_t{1} << 20));
    const TableOutcome outcome =
        BuildTableFile(TableFolderPath(), Table(id), BuiltInLargeForm(id), table, host_, nullptr);
    EXPECT_EQ(outcome.state, TableState::kOutOfMemory);
    EXPECT_EQ(outcome.message, kOutOfMemoryMessage);
    SetAllocationLimit(0);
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
  LoadOrBuild(good.data(), kP79);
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
    EXPECT_EQ(InspectState(kP79), TableState::kOk) << "its size is right";
    const std::string refused = "file p79 is damaged (" + c.fault + "); not used";

    host_.log.clear();
    auto table = TableOf(kP79);
    EXPECT_EQ(LoadOrBuild(table.data(), kP79, true).state, TableState::kDamaged);
    EXPECT_EQ(host_.log, (std::vector<std::string>{"reading from file p79", refused}));
    EXPECT_EQ(table, TableOf(kP79)) << "not loaded";

    host_.log.clear();
    EXPECT_TRUE(LoadOrBuild(table.data(), kP79).Ok());
    ASSERT_GE(host_.log.size(), 3u);
    EXPECT_EQ(host_.log[1], refused);
    EXPECT_EQ(host_.log[2], "generating table p79");
    EXPECT_EQ(host_.log.back(), "done ");
    EXPECT_EQ(table, good);
    EXPECT_EQ(ReadFile(File("p79")), good);
  }
}

// One bit flipped in a table file, to a value that the range check lets pass
// (13 -> 29 in the 7-8 pair once made a 47-move "optimal" answer), is caught
// by the digest: the file is damaged, not used, and a build replaces it. On
// a real 5-tile table and on the small p79.
TEST_F(TableFaultTest, FlippedBitIsCaughtByTheDigest) {
  for (const TableId id : {TableId::k1to5, kP79}) {
    const std::string name = FileOf(id);
    SCOPED_TRACE(name);
    auto good = TableOf(id);
    LoadOrBuild(good.data(), id);
    ASSERT_EQ(FinishedTableOf(id).digest, DigestOf(good.data(), good.size()));
    EXPECT_EQ(VerifyFile(id).state, TableState::kOk);

    // A bit of the middle entry that keeps it within 1..largest.
    auto flipped = good;
    const std::size_t middle = flipped.size() / 2;
    for (int bit = 0; bit < 7; ++bit) {
      const int value = flipped[middle] ^ (1 << bit);
      if (value >= 1 && value <= FinishedTableOf(id).largestEntry && value != flipped[middle]) {
        flipped[middle] = static_cast<std::int8_t>(value);
        break;
      }
    }
    ASSERT_NE(flipped, good);
    WriteFile(File(name), flipped);
    EXPECT_EQ(InspectState(id), TableState::kOk) << "its size is right";
    const TableOutcome report = VerifyFile(id);
    EXPECT_EQ(report.state, TableState::kDamaged);
    EXPECT_EQ(TableStateName(report.state), "damaged");
    EXPECT_TRUE(report.message.starts_with("its bytes are not the table's")) << report.message;

    host_.log.clear();
    auto table = TableOf(id);
    EXPECT_EQ(LoadOrBuild(table.data(), id, true).state, TableState::kDamaged);
    EXPECT_EQ(host_.log.back(), "file " + name + " is damaged (" + report.message + "); not used");
    EXPECT_EQ(table, TableOf(id)) << "not loaded";

    EXPECT_TRUE(LoadOrBuild(table.data(), id).Ok());
    EXPECT_EQ(table, good);
    EXPECT_EQ(ReadFile(File(name)), good) << "rebuilt and saved";
  }
}

// A FIFO, a folder or a device in a table file's place is refused at once,
// never opened for reading (a FIFO would block the start-up forever).
TEST_F(TableFaultTest, FilesThatAreNotRegularAreRefusedAtOnce) {
  ASSERT_EQ(mkfifo(File("p79").c_str(), 0600), 0);
  fs::create_directory(File("p16"));
  fs::create_symlink("/dev/zero", File("p15"));
  for (const TableId id : {kP79, TableId::k1to6, TableId::k1to5}) {
    SCOPED_TRACE(FileOf(id));
    EXPECT_EQ(InspectState(id), TableState::kNotRegular);
    EXPECT_EQ(VerifyFile(id).state, TableState::kNotRegular);
    host_.log.clear();
    auto table = TableOf(id);
    EXPECT_EQ(LoadOrBuild(table.data(), id, true).state, TableState::kNotRegular);
    EXPECT_EQ(host_.log,
              std::vector<std::string>{"file " + FileOf(id) + " is not a regular file; not used"});
  }
}

// Temporary files that no save holds are found with their sizes and removed
// by the next save, whatever process now has the number in their name; a
// save in progress (its file locked) is left alone, and so is a symlink.
TEST_F(TableFaultTest, LeftoversOfInterruptedSavesAreFoundAndRemoved) {
  const pid_t child = fork();
  if (child == 0) _exit(0);
  ASSERT_GT(child, 0);
  waitpid(child, nullptr, 0);
  const std::string dead = "p79." + std::to_string(child) + ".tmp";
  // The number of a living process (this one), which did not write it.
  const std::string reused = "p16." + std::to_string(getpid()) + ".tmp";
  const std::string second = "p1015." + std::to_string(child) + ".123456.tmp";
  const std::string saving = "p15." + std::to_string(child) + ".tmp";
  const std::string link = "p610." + std::to_string(child) + ".tmp";
  WriteFile(File(dead), TableOf(kP79, 1));
  WriteFile(File(reused), {1, 2});
  WriteFile(File(second), {3});
  WriteFile(File(saving), TableOf(kP79, 1));
  WriteFile(File("p79.x.tmp"), TableOf(kP79, 1));
  fs::create_symlink(File(dead), File(link));
  // A save in progress holds its file locked.
  const int held = open(File(saving).c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_EQ(flock(held, LOCK_EX), 0);

  const std::vector<LeftoverFile> found = FindLeftoverFiles(TableFolderPath());
  ASSERT_EQ(found.size(), 3u);
  EXPECT_EQ(found[0].path.filename(), second);
  EXPECT_EQ(found[0].bytes, 1u);
  EXPECT_EQ(found[1].path.filename(), reused);
  EXPECT_EQ(found[1].bytes, 2u);
  EXPECT_EQ(found[2].path.filename(), dead);
  EXPECT_EQ(found[2].bytes, 3360u);

  auto table = TableOf(kP79);
  LoadOrBuild(table.data(), kP79);
  EXPECT_EQ(FolderEntries(), (std::vector<std::string>{saving, link, "p79", "p79.x.tmp"}));
  EXPECT_TRUE(FindLeftoverFiles(TableFolderPath()).empty());
  close(held);
  EXPECT_EQ(FindLeftoverFiles(TableFolderPath()).size(), 1u) << "the save has ended";
}

// Whoever can write into the table folder may plant anything at the names a
// save uses. The save writes into a file of its own only, and a symlink in
// the table's place is replaced, not followed.
TEST_F(TableFaultTest, ASaveNeverWritesThroughWhatIsPlantedAtItsNames) {
  const fs::path outside = File("outside");
  const std::string temporary = "p79." + std::to_string(getpid()) + ".tmp";
  const std::vector<std::int8_t> precious = {'p', 'r', 'e', 'c', 'i', 'o', 'u', 's'};
  struct Case {
    const char* what;
    std::function<void()> plant;
    bool plantedStays;  // a regular file no save holds is removed as a leftover
  };
  const Case cases[] = {
      {"symlink at the temporary name",
       [&] { fs::create_symlink(outside / "victim", File(temporary)); }, true},
      {"dangling symlink at the temporary name",
       [&] { fs::create_symlink(outside / "made", File(temporary)); }, true},
      {"hard link at the temporary name",
       [&] { fs::create_hard_link(outside / "victim", File(temporary)); }, false},
      {"FIFO at the temporary name", [&] { ASSERT_EQ(mkfifo(File(temporary).c_str(), 0600), 0); },
       true},
      {"folder at the temporary name", [&] { fs::create_directory(File(temporary)); }, true},
      {"symlink in the table's place", [&] { fs::create_symlink(outside / "victim", File("p79")); },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const std::string& name : FolderEntries()) fs::remove_all(File(name));
    fs::create_directory(outside);
    WriteFile(outside / "victim", precious);
    c.plant();
    host_.log.clear();

    auto table = TableOf(kP79);
    LoadOrBuild(table.data(), kP79);
    EXPECT_EQ(host_.log.back(), "done ");
    EXPECT_EQ(ReadFile(outside / "victim"), precious);
    EXPECT_FALSE(fs::exists(outside / "made"));
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(File("p79"))));
    EXPECT_EQ(ReadFile(File("p79")), table);
    std::vector<std::string> expected = {"outside", "p79"};
    if (c.plantedStays) expected.push_back(temporary);
    EXPECT_EQ(FolderEntries(), expected);
  }
}

// A write past the file-size limit fails with "File too large" and leaves
// nothing, where SIGXFSZ would end the process (in a child here).
// A write past the file-size limit fails with EFBIG where the program has
// SIGXFSZ ignored (the tool and the window do, Python does): the save fails
// with its message. The library itself never touches the signal.
TEST_F(TableFaultTest, FileSizeLimitIsAFailedSaveNotTheEndOfTheProcess) {
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{1024, 1024};
    setrlimit(RLIMIT_FSIZE, &limit);
    auto table = TableOf(kP79);
    LoadOrBuild(table.data(), kP79);
    _exit(host_.log.back() ==
                  "could not save file p79 (File too large); the table is kept in memory only"
              ? 0
              : 1);
  }
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_TRUE(FolderEntries().empty());
}

// Where the table files go: --tables, then TESSARION_TABLES, then the
// working folder when it holds a table file, then the user's data folder,
// which the first save creates.
TEST_F(TableFaultTest, TableFolderRule) {
  struct Environment {
    std::string name;
    std::optional<std::string> old;
    Environment(std::string variable, const char* value) : name(std::move(variable)) {
      if (const char* v = std::getenv(name.c_str())) old = v;
      if (value)
        setenv(name.c_str(), value, 1);
      else
        unsetenv(name.c_str());
    }
    ~Environment() {
      if (old)
        setenv(name.c_str(), old->c_str(), 1);
      else
        unsetenv(name.c_str());
    }
  };
  const fs::path home = File("home");
  const fs::path work = File("work");
  fs::create_directories(work);
  const fs::path before = fs::current_path();
  fs::current_path(work);
  struct Back {
    fs::path to;
    ~Back() { fs::current_path(to); }
  } back{before};
  const Environment noTables("TESSARION_TABLES", nullptr);
  const Environment noData("XDG_DATA_HOME", nullptr);
  const Environment homeHere("HOME", home.c_str());

  EXPECT_EQ(ChooseTableFolder().path, home / ".local/share/tessarion");
  EXPECT_EQ(ChooseTableFolder(fs::path("given")).path, "given");
  {
    const Environment data("XDG_DATA_HOME", File("data").c_str());
    EXPECT_EQ(ChooseTableFolder().path, File("data") / "tessarion");
    const Environment tables("TESSARION_TABLES", "elsewhere");
    EXPECT_EQ(ChooseTableFolder().path, "elsewhere");
    EXPECT_EQ(ChooseTableFolder(fs::path("given")).path, "given");
  }
  WriteFile(work / "p1015", {1});  // any table file, even a bad one
  EXPECT_EQ(ChooseTableFolder().path, ".");
  fs::remove(work / "p1015");

  // Created by the first save, not before.
  tableFolder_ = ChooseTableFolder().path;
  EXPECT_FALSE(fs::exists(home / ".local/share/tessarion"));
  auto table = TableOf(kP79);
  LoadOrBuild(table.data(), kP79);
  EXPECT_TRUE(fs::is_regular_file(home / ".local/share/tessarion/p79"));
  EXPECT_EQ(host_.log.back(), "done ");
}

// The check sees a table in pieces of any size as it sees it whole, and
// passes a table built here.
TEST(TableCheck, PiecesOfAnySizeGiveTheSameVerdict) {
  RecordingEvents host;
  auto table = TableOf(kP79);
  fs::path folder = fs::temp_directory_path() / ("tessarion-check-" + std::to_string(getpid()));
  fs::create_directories(folder);
  BuildTableFile(folder, Table(kP79), false, table.data(), host, nullptr);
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
