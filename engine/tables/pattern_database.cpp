#include "tables/pattern_database.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "host.h"
#include "tables/indexing.h"
#include "tables/pattern_builder.h"
#include "tables/table_check.h"
#include "tables/table_memory.h"

namespace tessarion {

namespace {

std::filesystem::path tableFolder;

// Files are read and written in pieces of this size, with events pumped
// between them.
constexpr std::size_t kFilePiece = std::size_t{4} << 20;

std::filesystem::path PathOf(const std::string& name) {
  return tableFolder.empty() ? std::filesystem::path(name) : tableFolder / name;
}

// Pumps events between the pieces of a file, and reports the progress of a
// read (a save follows a build that has already reported its end).
class FilePump {
 public:
  FilePump(std::size_t total, bool progress) : total_(total), progress_(progress) {}
  void After(std::size_t done) {
    Host().ProcessEvents();
    const auto now = std::chrono::steady_clock::now();
    if (progress_ && now - lastProgress_ >= std::chrono::milliseconds(200)) {
      Host().ReportProgress(double(done) / double(total_));
      lastProgress_ = now;
    }
  }

 private:
  std::size_t total_;
  bool progress_;
  std::chrono::steady_clock::time_point lastProgress_ = std::chrono::steady_clock::now();
};

enum class ReadResult { kRead, kMissing, kNotUsed };

// Reads the table file into `table` when it has exactly `size` bytes and
// passes the plausibility check.
ReadResult ReadTableFile(std::int8_t* table, TileGroup group, const std::string& name,
                         std::size_t size) {
  const std::filesystem::path path = PathOf(name);
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT) return ReadResult::kMissing;
    Host().AppendLog("file " + name + " cannot be opened (" + std::strerror(errno) + "); not used");
    return ReadResult::kNotUsed;
  }
  struct stat info {};
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    close(fd);
    Host().AppendLog("file " + name + " is not a regular file; not used");
    return ReadResult::kNotUsed;
  }
  if (static_cast<std::size_t>(info.st_size) != size) {
    close(fd);
    Host().AppendLog("file " + name + " has the wrong size (" + std::to_string(info.st_size) +
                     " bytes instead of " + std::to_string(size) + "); not used");
    return ReadResult::kNotUsed;
  }
  Host().AppendLog("reading from file " + name);
  FilePump pump(size, true);
  pump.After(0);
  TableCheck check(group);
  std::size_t done = 0;
  while (done < size) {
    const std::size_t piece = std::min(kFilePiece, size - done);
    const ssize_t got = read(fd, table + done, piece);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      const std::string reason = got < 0 ? std::strerror(errno) : "it ended early";
      close(fd);
      std::memset(table, 0, size);
      Host().AppendLog("file " + name + " could not be read (" + reason + "); not used");
      return ReadResult::kNotUsed;
    }
    check.Piece(table + done, static_cast<std::size_t>(got));
    done += static_cast<std::size_t>(got);
    pump.After(done);
  }
  close(fd);
  if (RefuseImplausibleTable(check, table, size, name)) return ReadResult::kNotUsed;
  Host().AppendLog(" done");
  return ReadResult::kRead;
}

// Writes the table to a temporary file beside its place, flushes it to the
// disk and renames it into place, so that a reader never finds half a table.
// Returns an empty string or the reason of the failure.
std::string WriteTableFile(const std::int8_t* table, const std::string& name, std::size_t size) {
  const std::filesystem::path path = PathOf(name);
  std::filesystem::path temporary = path;
  temporary += '.';
  temporary += std::to_string(getpid());
  temporary += ".tmp";
  const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return std::strerror(errno);
  FilePump pump(size, false);
  std::size_t done = 0;
  std::string failure;
  while (done < size && failure.empty()) {
    const std::size_t piece = std::min(kFilePiece, size - done);
    const ssize_t put = write(fd, table + done, piece);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) {
      failure = put < 0 ? std::strerror(errno) : "nothing written";
      break;
    }
    done += static_cast<std::size_t>(put);
    pump.After(done);
  }
  if (failure.empty() && fsync(fd) != 0) failure = std::strerror(errno);
  if (close(fd) != 0 && failure.empty()) failure = std::strerror(errno);
  if (failure.empty() && std::rename(temporary.c_str(), path.c_str()) != 0)
    failure = std::strerror(errno);
  if (!failure.empty()) {
    unlink(temporary.c_str());
    return failure;
  }
  // Make the new name itself durable.
  const std::filesystem::path folder = path.has_parent_path() ? path.parent_path() : ".";
  const int dir = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    fsync(dir);
    close(dir);
  }
  return {};
}

void SaveTable(const std::int8_t* table, const std::string& name, std::size_t size) {
  Host().AppendLog("saving file " + name);
  const std::string failure = WriteTableFile(table, name, size);
  if (failure.empty())
    Host().AppendLog("done ");
  else
    Host().AppendLog("could not save file " + name + " (" + failure +
                     "); the table is kept in memory only");
}

// Allocates work memory for a build, released when it goes out of scope.
class WorkMemory {
 public:
  explicit WorkMemory(std::size_t bytes) : bytes_(bytes), block_(AllocateTableMemory(bytes)) {}
  ~WorkMemory() { ReleaseTableMemory(block_, bytes_); }
  WorkMemory(const WorkMemory&) = delete;
  WorkMemory& operator=(const WorkMemory&) = delete;
  void* Get() const { return block_; }

 private:
  std::size_t bytes_;
  void* block_;
};

}  // namespace

std::string TableFile(int first, int last) {
  std::string name = "p";
  name += std::to_string(first);
  name += std::to_string(last);
  return name;
}

void SetTableFolder(const std::filesystem::path& folder) { tableFolder = folder; }

const std::filesystem::path& TableFolder() { return tableFolder; }

TableFileState InspectTableFile(int first, int last) {
  std::error_code error;
  const std::filesystem::path path = PathOf(TableFile(first, last));
  const auto status = std::filesystem::status(path, error);
  if (!std::filesystem::exists(status)) return TableFileState::kMissing;
  if (!std::filesystem::is_regular_file(status)) return TableFileState::kWrongSize;
  const auto bytes = std::filesystem::file_size(path, error);
  if (error || bytes != static_cast<std::uintmax_t>(GroupTableSize(last - first + 1)))
    return TableFileState::kWrongSize;
  return TableFileState::kPresent;
}

void FloodBlankRegion(Board& work, int cell) {
  if (work[cell] != 0) return;
  work[cell] = -1;
  for (int d = 0; d < 4; ++d) {
    const int n = NeighbourTable[cell][d];
    if (n != -1 && work[n] != -1) FloodBlankRegion(work, n);
  }
}

std::uint16_t BlankRegionMask(const Board& board, int cell) {
  Board work = board;
  FloodBlankRegion(work, cell);
  std::uint16_t mask = 0;
  for (int c = 0; c < 16; ++c) {
    if (work[c] != -1) continue;
    for (int d = 0; d < 4; ++d) {
      const int n = NeighbourTable[c][d];
      if (n != -1 && work[n] > 0) {
        work[c] = -2;
        mask |= static_cast<std::uint16_t>(1u << c);
        break;
      }
    }
  }
  return mask;
}

void LoadOrBuildPatternDatabase(std::int8_t* table, int first, int last, bool loadOnly) {
  const int k = last - first + 1;
  const std::string name = TableFile(first, last);
  const auto size = static_cast<std::size_t>(GroupTableSize(k));
  if (ReadTableFile(table, TileGroup{first, last}, name, size) == ReadResult::kRead || loadOnly)
    return;

  Host().AppendLog("generating table " + name);
  bool built;
  {
    WorkMemory work(PatternBuildWorkBytes(k));
    built = BuildPatternTable(table, TileGroup{first, last}, work.Get());
  }
  if (!built) {
    // An unchecked table would give wrong bounds: leave it not loaded.
    std::memset(table, 0, size);
    Host().AppendLog("FEHLER");
    return;
  }
  SaveTable(table, name, size);
}

int LoadOrBuildLargePatternDatabase(std::int8_t* table, int first, int last, bool loadOnly) {
  const int k = last - first + 1;
  const std::string name = TableFile(first, last);
  const auto size = static_cast<std::size_t>(GroupTableSize(k));
  if (ReadTableFile(table, TileGroup{first, last}, name, size) == ReadResult::kRead) return 0;
  if (loadOnly) return -1;

  bool built;
  {
    std::unique_ptr<WorkMemory> work;
    try {
      work = std::make_unique<WorkMemory>(PatternBuildWorkBytes(k));
    } catch (const std::bad_alloc&) {
      Host().ShowOutOfMemory(kOutOfMemoryMessage);
      return -1;
    }
    Host().AppendLog("generating table " + name);
    built = BuildPatternTable(table, TileGroup{first, last}, work->Get());
  }
  if (!built) {
    std::memset(table, 0, size);
    Host().AppendLog("Error while generating table. Aborted");
    return -1;
  }
  SaveTable(table, name, size);
  return 0;
}

}  // namespace tessarion
