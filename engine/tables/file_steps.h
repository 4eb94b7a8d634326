// Steps that the reading, the saving and the clean-up of table files share:
// the pieces files are read and written in, with events pumped between
// them, and descriptors of the folder and its files.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <string>
#include <utility>

#include "tessarion/catalogue.h"
#include "tessarion/events.h"

namespace tessarion {

// Files are read and written in pieces of this size, with events pumped
// between them.
inline constexpr std::size_t kFilePiece = std::size_t{4} << 20;

// Pumps events between the pieces of a table's file, and reports the
// progress of the work on it.
class FilePump {
 public:
  FilePump(EventSink& events, const TableInfo& table, TablePhase phase)
      : events_(events), table_(table.id), phase_(phase), total_(table.bytes) {}
  void After(std::size_t done) {
    events_.Pump();
    const auto now = std::chrono::steady_clock::now();
    if (done == 0 || done == total_ || now - lastProgress_ >= kInterval) {
      events_.TableWork({table_, phase_, double(done) / double(total_)});
      lastProgress_ = now;
    }
  }

 private:
  static constexpr auto kInterval = std::chrono::milliseconds(200);
  EventSink& events_;
  TableId table_;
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

// An open file descriptor, closed with the object (or by Close); -1 when
// none is held. Movable, so that a descriptor can be handed to whoever
// keeps the file open.
class Descriptor {
 public:
  Descriptor() = default;
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() { Close(); }
  Descriptor(Descriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  Descriptor& operator=(Descriptor&& other) noexcept {
    if (this != &other) {
      Close();
      fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;

  int Get() const { return fd_; }
  bool Valid() const { return fd_ >= 0; }
  void Close() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
  }

 private:
  int fd_ = -1;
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
