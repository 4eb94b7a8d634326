#include "tables/file_reading.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "tables/file_steps.h"
#include "tables/folder_rule.h"
#include "tables/table_check.h"
#include "tables/table_digest.h"
#include "tables/table_memory.h"

namespace tessarion {

namespace {

// A table file opened for reading, or why it was not.
struct OpenedFile {
  int fd = -1;
  TableState state = TableState::kOk;
  std::uintmax_t bytes = 0;
  std::string problem;  // the log line's words after "file NAME "
  std::string reason;   // the outcome's message
};

// Opens a table file that is a regular file of `size` bytes. Never blocks:
// a FIFO in a table file's place is refused, not waited on.
OpenedFile OpenTableFile(const std::filesystem::path& folder, const std::string& name,
                         std::size_t size) {
  OpenedFile f;
  f.fd = open(PathOf(folder, name).c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (f.fd < 0) {
    f.state = errno == ENOENT ? TableState::kMissing : TableState::kUnreadable;
    const std::string error = std::strerror(errno);
    f.problem = "cannot be opened (" + error + ")";
    // A missing file needs no reason.
    if (f.state != TableState::kMissing) f.reason = error;
    return f;
  }
  struct stat info {};
  if (fstat(f.fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    f.state = TableState::kNotRegular;
    f.problem = "is not a regular file";
  } else if (static_cast<std::size_t>(info.st_size) != size) {
    f.state = TableState::kWrongSize;
    f.bytes = static_cast<std::uintmax_t>(info.st_size);
    f.reason = std::to_string(info.st_size) + " bytes instead of " + std::to_string(size);
    f.problem = "has the wrong size (" + f.reason + ")";
  } else {
    f.bytes = size;
    fcntl(f.fd, F_SETFL, fcntl(f.fd, F_GETFL) & ~O_NONBLOCK);
    return f;
  }
  close(f.fd);
  f.fd = -1;
  return f;
}

// Reads up to `count` bytes, retrying after signals; the bytes read, or -1
// with errno set.
ssize_t ReadPiece(int fd, void* into, std::size_t count) {
  for (;;) {
    const ssize_t got = read(fd, into, count);
    if (got >= 0 || errno != EINTR) return got;
  }
}

std::string ReadFailure(ssize_t got) { return got < 0 ? std::strerror(errno) : "it ended early"; }

// Reads the `size` bytes of an opened table file piece by piece, each into
// `into(done)` (room for a piece), gives every piece to `check` and calls
// `after(done)` after it, which returns false to stop. Empty, kStopped, or
// why the file could not be read.
template <class Into, class After>
std::string ReadCheckedPieces(int fd, std::size_t size, TableCheck& check, Into into, After after) {
  std::size_t done = 0;
  while (done < size) {
    std::int8_t* piece = into(done);
    const ssize_t got = ReadPiece(fd, piece, std::min(kFilePiece, size - done));
    if (got <= 0) return ReadFailure(got);
    check.Piece(piece, static_cast<std::size_t>(got));
    done += static_cast<std::size_t>(got);
    if (!after(done)) return kStopped;
  }
  return {};
}

}  // namespace

TableOutcome InspectTableFile(const std::filesystem::path& folder, TileGroup group) {
  const auto size = static_cast<std::size_t>(GroupTableSize(group.Size()));
  std::error_code error;
  const std::filesystem::path path = PathOf(folder, TableFile(group.first, group.last));
  const auto status = std::filesystem::status(path, error);
  if (error && error != std::errc::no_such_file_or_directory)
    return Refused(group, TableState::kUnreadable, 0, error.message());
  if (!std::filesystem::exists(status)) return Refused(group, TableState::kMissing, 0, {});
  if (!std::filesystem::is_regular_file(status))
    return Refused(group, TableState::kNotRegular, 0, "not a regular file");
  const auto bytes = std::filesystem::file_size(path, error);
  if (error) return Refused(group, TableState::kUnreadable, 0, error.message());
  if (bytes != size)
    return Refused(group, TableState::kWrongSize, bytes,
                   std::to_string(bytes) + " bytes instead of " + std::to_string(size));
  return Refused(group, TableState::kOk, bytes, {});
}

TableOutcome VerifyTableFile(const std::filesystem::path& folder, TileGroup group,
                             EventSink& events, const std::atomic<bool>* abort) {
  const auto size = static_cast<std::size_t>(GroupTableSize(group.Size()));
  const OpenedFile file = OpenTableFile(folder, TableFile(group.first, group.last), size);
  if (file.fd < 0) return Refused(group, file.state, file.bytes, file.reason);
  TableCheck check(group);
  std::vector<std::int8_t> piece(std::min(kFilePiece, size));
  FilePump pump(events, group, TablePhase::kVerifying, size);
  pump.After(0);
  const std::string failure = ReadCheckedPieces(
      file.fd, size, check, [&](std::size_t) { return piece.data(); },
      [&](std::size_t done) {
        pump.After(done);
        return !Stopped(abort);
      });
  close(file.fd);
  if (failure == kStopped) return Refused(group, TableState::kAborted, file.bytes, {});
  if (!failure.empty()) return Refused(group, TableState::kUnreadable, file.bytes, failure);
  if (const std::string fault = check.Fault(); !fault.empty())
    return Refused(group, TableState::kDamaged, file.bytes, fault);
  return Refused(group, TableState::kOk, file.bytes, {});
}

namespace {

// Why an opened table file cannot be loaded, as the outcome (the log says
// so, unless the file is missing); nothing when it can.
std::optional<TableOutcome> NotLoadable(const OpenedFile& file, TileGroup group,
                                        const std::string& name, EventSink& events) {
  if (file.state == TableState::kMissing) return Refused(group, file.state, 0, {});
  if (file.fd >= 0) return std::nullopt;
  events.Log("file " + name + " " + file.problem + "; not used");
  return Refused(group, file.state, file.bytes, file.reason);
}

}  // namespace

TableOutcome ReadTableFile(const std::filesystem::path& folder, TileGroup group, std::int8_t* table,
                           EventSink& events, const std::atomic<bool>* abort) {
  const std::string name = TableFile(group.first, group.last);
  const auto size = static_cast<std::size_t>(GroupTableSize(group.Size()));
  const OpenedFile file = OpenTableFile(folder, name, size);
  if (std::optional<TableOutcome> refused = NotLoadable(file, group, name, events)) return *refused;
  events.Log("reading from file " + name);
  FilePump pump(events, group, TablePhase::kReading, size);
  pump.After(0);
  TableCheck check(group);
  const std::string failure = ReadCheckedPieces(
      file.fd, size, check, [&](std::size_t done) { return table + done; },
      [&](std::size_t done) {
        pump.After(done);
        return !Stopped(abort);
      });
  close(file.fd);
  if (failure == kStopped) {
    std::memset(table, 0, size);
    return Refused(group, TableState::kAborted, file.bytes, {});
  }
  if (!failure.empty()) {
    std::memset(table, 0, size);
    events.Log("file " + name + " could not be read (" + failure + "); not used");
    return Refused(group, TableState::kUnreadable, file.bytes, failure);
  }
  if (const std::string fault = check.Fault(); !fault.empty()) {
    // Treated as a file of the wrong size is: not loaded.
    std::memset(table, 0, size);
    events.Log("file " + name + " is damaged (" + fault + "); not used");
    return Refused(group, TableState::kDamaged, file.bytes, fault);
  }
  events.Log(" done");
  return Refused(group, TableState::kOk, file.bytes, {});
}

TableOutcome MapCheckedTableFile(const std::filesystem::path& folder, TileGroup group,
                                 EventSink& events, MappedTable& mapped,
                                 const std::atomic<bool>* abort, Gather gather) {
  mapped = MappedTable{};
  const std::string name = TableFile(group.first, group.last);
  const auto size = static_cast<std::size_t>(GroupTableSize(group.Size()));
  const OpenedFile file = OpenTableFile(folder, name, size);
  if (std::optional<TableOutcome> refused = NotLoadable(file, group, name, events)) return *refused;
  // The identity before the check: a write that lands while the check runs
  // moves it, so the check cannot vouch for bytes it did not see.
  FileIdentity before;
  const bool known = FileIdentity::Of(file.fd, before);
  const std::int8_t* mapping = nullptr;
  // The caller reads a private copy instead, checked as it is read.
  const auto copyInstead = [&](TableHolding why) {
    UnmapTableFile(mapping, size);
    close(file.fd);
    mapped.holding = why;
    return Refused(group, TableState::kOk, file.bytes, {});
  };
  if (!known) return copyInstead(TableHolding::kNoLease);
  if (!WritersPassThroughThisSystem(file.fd)) return copyInstead(TableHolding::kFileSystem);
  // A file that somebody holds open for writing could change through a
  // mapping without any time moving: it is copied, and the copy checked.
  switch (WritersOf(file.fd)) {
    case Writers::kNone: break;
    case Writers::kSome: return copyInstead(TableHolding::kOpenForWriting);
    case Writers::kUnknown: return copyInstead(TableHolding::kNoLease);
  }
  mapping = MapTableFile(file.fd, size);
  const int mapError = errno;
  if (mapping == nullptr) {
    close(file.fd);
    const std::string failure = std::strerror(mapError);
    events.Log("reading from file " + name);
    events.Log("file " + name + " could not be read (" + failure + "); not used");
    return Refused(group, mapError == ENOMEM ? TableState::kOutOfMemory : TableState::kUnreadable,
                   file.bytes, failure);
  }
  if (gather == Gather::kInHugePages) {
    GatherInHugePages(mapping, file.fd, size);
    // Small pages would slow the searches down: a private copy.
    if (HugePageShare(mapping, size) < kEnoughHugePages)
      return copyInstead(TableHolding::kSmallPages);
  }
  events.Log("reading from file " + name);
  const auto refuse = [&](TableState state, std::string fault) {
    UnmapTableFile(mapping, size);
    close(file.fd);
    return Refused(group, state, file.bytes, std::move(fault));
  };
  bool stopped = false;
  const std::string fault = CheckMapping(mapping, group, events, abort, stopped);
  if (stopped) return refuse(TableState::kAborted, {});
  if (!fault.empty()) {
    events.Log("file " + name + " is damaged (" + fault + "); not used");
    return refuse(TableState::kDamaged, fault);
  }
  // The lease from now on: nobody writes the file without this process
  // hearing of it first. Taken after the check, so that a writer never
  // waits for a check; the identity tells of any write before it.
  const Writers writers = TakeReadLease(file.fd);
  FileIdentity after;
  if (writers == Writers::kUnknown) return copyInstead(TableHolding::kNoLease);
  if (writers == Writers::kSome || !FileIdentity::Of(file.fd, after) || !(after == before)) {
    // Written while it was checked, or open for writing now: what was
    // checked may not be what it holds.
    events.Log("file " + name + " changed while it was read; it is read again");
    return copyInstead(TableHolding::kChangedWhileRead);
  }
  events.Log(" done");
  mapped.mapping = mapping;
  mapped.fd = file.fd;
  mapped.identity = before;
  return Refused(group, TableState::kOk, file.bytes, {});
}

std::string CheckMapping(const std::int8_t* mapping, TileGroup group, EventSink& events,
                         const std::atomic<bool>* abort, bool& stopped) {
  const auto size = static_cast<std::size_t>(GroupTableSize(group.Size()));
  // The digest beside the range check; alone when no thread can be had.
  TableCheck check(group, TableCheck::Digest::kGiven);
  TableDigest digest{};
  std::thread digester;
  try {
    digester = std::thread([&] { digest = DigestOf(mapping, size); });
  } catch (const std::system_error&) {
    digest = DigestOf(mapping, size);
  }
  FilePump pump(events, group, TablePhase::kReading, size);
  pump.After(0);
  stopped = false;
  for (std::size_t done = 0; done < size && !stopped;) {
    const std::size_t piece = std::min(kFilePiece, size - done);
    check.Piece(mapping + done, piece);
    done += piece;
    pump.After(done);
    stopped = Stopped(abort);
  }
  if (digester.joinable()) digester.join();
  if (stopped) return {};
  check.GivenDigest(digest);
  return check.Fault();
}

}  // namespace tessarion
