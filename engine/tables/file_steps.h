// Steps that the reading, the saving and the clean-up of table files share:
// the pieces files are read and written in, with events pumped between
// them, the outcomes of a table, and descriptors of the folder and its
// files.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "tables/indexing.h"
#include "tables/table_groups.h"
#include "tessarion/events.h"
#include "tessarion/tables.h"

namespace tessarion {

// Files are read and written in pieces of this size, with events pumped
// between them.
inline constexpr std::size_t kFilePiece = std::size_t{4} << 20;

// Pumps events between the pieces of a file, and reports the progress of
// the work on a table of the catalogue.
class FilePump {
 public:
  FilePump(EventSink& events, TileGroup group, TablePhase phase, std::size_t total)
      : events_(events), table_(TableIdOf(group)), phase_(phase), total_(total) {}
  void After(std::size_t done) {
    events_.Pump();
    const auto now = std::chrono::steady_clock::now();
    if (table_ && (done == 0 || done == total_ || now - lastProgress_ >= kInterval)) {
      events_.TableWork({*table_, phase_, double(done) / double(total_)});
      lastProgress_ = now;
    }
  }

 private:
  static constexpr auto kInterval = std::chrono::milliseconds(200);
  EventSink& events_;
  std::optional<TableId> table_;
  TablePhase phase_;
  std::size_t total_;
  std::chrono::steady_clock::time_point lastProgress_ = std::chrono::steady_clock::now();
};

// What the reading or writing of the pieces returns when its caller stopped
// it.
inline const std::string kStopped = "stopped";

inline bool Stopped(const std::atomic<bool>* abort) {
  return abort != nullptr && abort->load(std::memory_order_relaxed);
}

// The outcome of a table that is not there for `state`, with its reason.
inline TableOutcome Refused(TileGroup group, TableState state, std::uintmax_t bytes,
                            std::string message) {
  TableOutcome outcome;
  outcome.table = TableIdOf(group).value_or(TableId::k1to5);
  outcome.state = state;
  outcome.fileBytes = bytes;
  outcome.message = std::move(message);
  return outcome;
}

// A descriptor, closed with the object.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int Get() const { return fd_; }

 private:
  int fd_;
};

// Whether `name` in the folder is itself (not a link to it) the file open as
// `fd`.
inline bool NameIsFile(int folder, const std::string& name, int fd) {
  struct stat byName {
  }, byDescriptor{};
  return fstatat(folder, name.c_str(), &byName, AT_SYMLINK_NOFOLLOW) == 0 &&
         fstat(fd, &byDescriptor) == 0 && byName.st_dev == byDescriptor.st_dev &&
         byName.st_ino == byDescriptor.st_ino;
}

}  // namespace tessarion
