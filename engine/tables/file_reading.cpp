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
#include <utility>
#include <vector>

#include "tables/folder_rule.h"
#include "tables/table_check.h"
#include "tables/table_digest.h"
#include "tables/table_memory.h"

namespace tessarion {

namespace {

// A table file opened for reading, or why it was not.
struct OpenedFile {
  Descriptor file;  // not valid when the file was not opened
  TableState state = TableState::kOk;
  std::uintmax_t bytes = 0;
  std::string problem;  // the log line's words after "file NAME "
  std::string reason;   // the outcome's message
};

// Opens the table's file when it is a regular file of the table's size.
// Never blocks: a FIFO in a table file's place is refused, not waited on.
OpenedFile OpenTableFile(const std::filesystem::path& folder, const TableInfo& table) {
  OpenedFile f;
  Descriptor file(open(PathOf(folder, table.file).c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (!file.Valid()) {
    f.state = errno == ENOENT ? TableState::kMissing : TableState::kUnreadable;
    const std::string error = std::strerror(errno);
    f.problem = "cannot be opened (" + error + ")";
    // A missing file needs no reason.
    if (f.state != TableState::kMissing) f.reason = error;
    return f;
  }
  struct stat info {};
  if (fstat(file.Get(), &info) != 0 || !S_ISREG(info.st_mode)) {
    f.state = TableState::kNotRegular;
    f.problem = "is not a regular file";
  } else if (static_cast<std::size_t>(info.st_size) != table.bytes) {
    f.state = TableState::kWrongSize;
    f.bytes = static_cast<std::uintmax_t>(info.st_size);
    f.reason = std::to_string(info.st_size) + " bytes instead of " + std::to_string(table.bytes);
    f.problem = "has the wrong size (" + f.reason + ")";
  } else {
    f.bytes = table.bytes;
    fcntl(file.Get(), F_SETFL, fcntl(file.Get(), F_GETFL) & ~O_NONBLOCK);
    f.file = std::move(file);
  }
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

// What the reading of a table file's pieces came to, with the reason: ok,
// aborted, unreadable or damaged.
struct ReadVerdict {
  TableState state = TableState::kOk;
  std::string message;
};
ReadVerdict VerdictOf(const std::string& failure, const TableCheck& check) {
  if (failure == kStopped) return {TableState::kAborted, {}};
  if (!failure.empty()) return {TableState::kUnreadable, failure};
  std::string fault = check.Fault();
  return {fault.empty() ? TableState::kOk : TableState::kDamaged, std::move(fault)};
}

// The log line of a table file that is not used: "file NAME " and what is
// wrong with it.
void LogNotUsed(EventSink& events, const TableInfo& table, const std::string& problem) {
  events.Log("file " + std::string(table.file) + " " + problem + "; not used");
}

// Why an opened table file cannot be loaded, as the outcome (the log says
// so, unless the file is missing); nothing when it can.
std::optional<TableOutcome> NotLoadable(const OpenedFile& file, const TableInfo& table,
                                        EventSink& events) {
  if (file.file.Valid()) return std::nullopt;
  if (file.state != TableState::kMissing) LogNotUsed(events, table, file.problem);
  return OutcomeOf(table.id, file.state, file.bytes, file.reason);
}

// A mapping of a table file, unmapped with the object unless it was handed
// on.
class Mapping {
 public:
  Mapping(const std::int8_t* bytes, std::size_t size) : bytes_(bytes), size_(size) {}
  ~Mapping() {
    if (bytes_ != nullptr) UnmapTableFile(bytes_, size_);
  }
  Mapping(const Mapping&) = delete;
  Mapping& operator=(const Mapping&) = delete;
  const std::int8_t* Get() const { return bytes_; }
  const std::int8_t* Release() { return std::exchange(bytes_, nullptr); }

 private:
  const std::int8_t* bytes_;
  std::size_t size_;
};

}  // namespace

TableOutcome InspectTableFile(const std::filesystem::path& folder, const TableInfo& table) {
  std::error_code error;
  const std::filesystem::path path = PathOf(folder, table.file);
  const auto status = std::filesystem::status(path, error);
  if (error && error != std::errc::no_such_file_or_directory)
    return OutcomeOf(table.id, TableState::kUnreadable, 0, error.message());
  if (!std::filesystem::exists(status)) return OutcomeOf(table.id, TableState::kMissing);
  if (!std::filesystem::is_regular_file(status))
    return OutcomeOf(table.id, TableState::kNotRegular, 0, "not a regular file");
  const auto bytes = std::filesystem::file_size(path, error);
  if (error) return OutcomeOf(table.id, TableState::kUnreadable, 0, error.message());
  if (bytes != table.bytes)
    return OutcomeOf(table.id, TableState::kWrongSize, bytes,
                     std::to_string(bytes) + " bytes instead of " + std::to_string(table.bytes));
  return OutcomeOf(table.id, TableState::kOk, bytes);
}

TableOutcome VerifyTableFile(const std::filesystem::path& folder, const TableInfo& table,
                             EventSink& events, const std::atomic<bool>* abort) {
  const OpenedFile file = OpenTableFile(folder, table);
  if (!file.file.Valid()) return OutcomeOf(table.id, file.state, file.bytes, file.reason);
  TableCheck check(table.id);
  std::vector<std::int8_t> piece(std::min(kFilePiece, table.bytes));
  FilePump pump(events, table, TablePhase::kVerifying);
  pump.After(0);
  const std::string failure = ReadCheckedPieces(
      file.file.Get(), table.bytes, check, [&](std::size_t) { return piece.data(); },
      [&](std::size_t done) {
        pump.After(done);
        return !Stopped(abort);
      });
  ReadVerdict verdict = VerdictOf(failure, check);
  return OutcomeOf(table.id, verdict.state, file.bytes, std::move(verdict.message));
}

TableOutcome ReadTableFile(const std::filesystem::path& folder, const TableInfo& table,
                           std::int8_t* entries, EventSink& events,
                           const std::atomic<bool>* abort) {
  const OpenedFile file = OpenTableFile(folder, table);
  if (std::optional<TableOutcome> refused = NotLoadable(file, table, events)) return *refused;
  events.Log("reading from file " + std::string(table.file));
  FilePump pump(events, table, TablePhase::kReading);
  pump.After(0);
  TableCheck check(table.id);
  const std::string failure = ReadCheckedPieces(
      file.file.Get(), table.bytes, check, [&](std::size_t done) { return entries + done; },
      [&](std::size_t done) {
        pump.After(done);
        return !Stopped(abort);
      });
  ReadVerdict verdict = VerdictOf(failure, check);
  // A table that was not read whole, or does not check, is not loaded
  // (treated as a file of the wrong size is), before anybody hears of it.
  if (verdict.state != TableState::kOk) std::memset(entries, 0, table.bytes);
  switch (verdict.state) {
    case TableState::kOk: events.Log(" done"); break;
    case TableState::kUnreadable:
      LogNotUsed(events, table, "could not be read (" + verdict.message + ")");
      break;
    case TableState::kDamaged:
      LogNotUsed(events, table, "is damaged (" + verdict.message + ")");
      break;
    default: break;
  }
  return OutcomeOf(table.id, verdict.state, file.bytes, std::move(verdict.message));
}

TableOutcome MapCheckedTableFile(const std::filesystem::path& folder, const TableInfo& table,
                                 EventSink& events, MappedTable& mapped,
                                 const std::atomic<bool>* abort, Gather gather) {
  mapped = MappedTable{};
  OpenedFile file = OpenTableFile(folder, table);
  if (std::optional<TableOutcome> refused = NotLoadable(file, table, events)) return *refused;
  const int fd = file.file.Get();
  // The identity before the check: a write that lands while the check runs
  // moves it, so the check cannot vouch for bytes it did not see.
  FileIdentity before;
  const bool known = FileIdentity::Of(fd, before);
  // The caller reads a private copy instead, checked as it is read; the
  // mapping and the file go with this call.
  const auto copyInstead = [&](TableHolding why) {
    mapped.holding = why;
    return OutcomeOf(table.id, TableState::kOk, file.bytes);
  };
  if (!known) return copyInstead(TableHolding::kNoLease);
  if (!WritersPassThroughThisSystem(fd)) return copyInstead(TableHolding::kFileSystem);
  // A file that somebody holds open for writing could change through a
  // mapping without any time moving: it is copied, and the copy checked.
  switch (WritersOf(fd)) {
    case Writers::kNone: break;
    case Writers::kSome: return copyInstead(TableHolding::kOpenForWriting);
    case Writers::kUnknown: return copyInstead(TableHolding::kNoLease);
  }
  Mapping mapping(MapTableFile(fd, table.bytes), table.bytes);
  const int mapError = errno;
  if (mapping.Get() == nullptr) {
    const std::string failure = std::strerror(mapError);
    events.Log("reading from file " + std::string(table.file));
    LogNotUsed(events, table, "could not be read (" + failure + ")");
    return OutcomeOf(table.id,
                     mapError == ENOMEM ? TableState::kOutOfMemory : TableState::kUnreadable,
                     file.bytes, failure);
  }
  if (gather == Gather::kInHugePages) {
    GatherInHugePages(mapping.Get(), fd, table.bytes);
    // Small pages would slow the searches down: a private copy.
    if (HugePageShare(mapping.Get(), table.bytes) < kEnoughHugePages)
      return copyInstead(TableHolding::kSmallPages);
  }
  events.Log("reading from file " + std::string(table.file));
  bool stopped = false;
  std::string fault = CheckMapping(mapping.Get(), table, events, abort, stopped);
  if (stopped) return OutcomeOf(table.id, TableState::kAborted, file.bytes);
  if (!fault.empty()) {
    LogNotUsed(events, table, "is damaged (" + fault + ")");
    return OutcomeOf(table.id, TableState::kDamaged, file.bytes, std::move(fault));
  }
  // The lease from now on: nobody writes the file without this process
  // hearing of it first. Taken after the check, so that a writer never
  // waits for a check; the identity tells of any write before it.
  const Writers writers = TakeReadLease(fd);
  FileIdentity after;
  if (writers == Writers::kUnknown) return copyInstead(TableHolding::kNoLease);
  if (writers == Writers::kSome || !FileIdentity::Of(fd, after) || !(after == before)) {
    // Written while it was checked, or open for writing now: what was
    // checked may not be what it holds.
    events.Log("file " + std::string(table.file) + " changed while it was read; it is read again");
    return copyInstead(TableHolding::kChangedWhileRead);
  }
  events.Log(" done");
  mapped.mapping = mapping.Release();
  mapped.file = std::move(file.file);
  mapped.identity = before;
  return OutcomeOf(table.id, TableState::kOk, file.bytes);
}

std::string CheckMapping(const std::int8_t* mapping, const TableInfo& table, EventSink& events,
                         const std::atomic<bool>* abort, bool& stopped) {
  // The digest beside the range check; alone when no thread can be had.
  TableCheck check(table.id, TableCheck::Digest::kGiven);
  TableDigest digest{};
  std::thread digester;
  try {
    digester = std::thread([&] { digest = DigestOf(mapping, table.bytes); });
  } catch (const std::system_error&) {
    digest = DigestOf(mapping, table.bytes);
  }
  FilePump pump(events, table, TablePhase::kReading);
  pump.After(0);
  stopped = false;
  for (std::size_t done = 0; done < table.bytes && !stopped;) {
    const std::size_t piece = std::min(kFilePiece, table.bytes - done);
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
