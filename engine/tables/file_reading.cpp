#include "tables/file_reading.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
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

// What came of the work on a table file, for its outcome: the state, and
// why it is not ok, for the user. Each public function below makes its
// table's outcome once, from its verdict.
struct Verdict {
  TableState state = TableState::kOk;
  std::string message;
};

// A table file opened for reading, or why it was not.
struct OpenedFile {
  Descriptor file;  // not valid when the file was not opened
  Verdict verdict;  // why it was not
  std::uintmax_t bytes = 0;
  LogKind notUsed = LogKind::kFileCannotBeOpened;  // the log's note of why
};

// Opens the table's file when it is a regular file of the table's size.
// Never blocks: a FIFO in a table file's place is refused, not waited on.
OpenedFile OpenTableFile(const std::filesystem::path& folder, const TableInfo& table) {
  OpenedFile f;
  Descriptor file(open(PathOf(folder, table.file).c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (!file.Valid()) {
    const bool missing = errno == ENOENT;
    const std::string error = std::strerror(errno);
    // A missing file needs no reason.
    f.verdict =
        missing ? Verdict{TableState::kMissing, {}} : Verdict{TableState::kUnreadable, error};
    return f;
  }
  struct stat info {};
  if (fstat(file.Get(), &info) != 0 || !S_ISREG(info.st_mode)) {
    f.verdict.state = TableState::kNotRegular;
    f.notUsed = LogKind::kFileNotRegular;
  } else if (static_cast<std::size_t>(info.st_size) != table.bytes) {
    f.bytes = static_cast<std::uintmax_t>(info.st_size);
    f.verdict = {TableState::kWrongSize,
                 std::to_string(info.st_size) + " bytes instead of " + std::to_string(table.bytes)};
    f.notUsed = LogKind::kFileWrongSize;
  } else {
    f.bytes = table.bytes;
    fcntl(file.Get(), F_SETFL, fcntl(file.Get(), F_GETFL) & ~O_NONBLOCK);
    f.file = std::move(file);
  }
  return f;
}

// Why a table file that could not be opened is not loaded (the log says so,
// unless the file is missing).
Verdict NotLoaded(const OpenedFile& file, const TableInfo& table, EventSink& events) {
  if (file.verdict.state != TableState::kMissing)
    events.Note({.kind = file.notUsed,
                 .table = table.id,
                 .detail = file.verdict.message,
                 .number = static_cast<std::int64_t>(file.bytes)});
  return file.verdict;
}

// Reads up to `count` bytes, retrying after signals; the bytes read, or -1
// with errno set.
ssize_t ReadPiece(int fd, void* into, std::size_t count) {
  for (;;) {
    const ssize_t got = read(fd, into, count);
    if (got >= 0 || errno != EINTR) return got;
  }
}

// Reads the bytes of an opened table file piece by piece, each into
// `into(done)` (room for a piece), checks every piece and calls
// `after(done)` after it, which returns false to stop: ok, aborted,
// unreadable, or damaged with the check's fault.
template <class Into, class After>
Verdict ReadCheckedPieces(const Descriptor& file, const TableInfo& table, Into into, After after) {
  TableCheck check(table.id);
  for (std::size_t done = 0; done < table.bytes;) {
    std::int8_t* piece = into(done);
    const ssize_t got = ReadPiece(file.Get(), piece, std::min(kFilePiece, table.bytes - done));
    if (got < 0) return {TableState::kUnreadable, std::strerror(errno)};
    if (got == 0) return {TableState::kUnreadable, "it ended early"};
    check.Piece(piece, static_cast<std::size_t>(got));
    done += static_cast<std::size_t>(got);
    if (!after(done)) return {TableState::kAborted, {}};
  }
  std::string fault = check.Fault();
  return {fault.empty() ? TableState::kOk : TableState::kDamaged, std::move(fault)};
}

// What the file at `path` looks like without reading it, and its size when
// it is a regular file.
Verdict LookAt(const std::filesystem::path& path, std::size_t size, std::uintmax_t& bytes) {
  std::error_code error;
  const auto status = std::filesystem::status(path, error);
  if (error && error != std::errc::no_such_file_or_directory)
    return {TableState::kUnreadable, error.message()};
  if (!std::filesystem::exists(status)) return {TableState::kMissing, {}};
  if (!std::filesystem::is_regular_file(status))
    return {TableState::kNotRegular, "not a regular file"};
  const auto found = std::filesystem::file_size(path, error);
  if (error) return {TableState::kUnreadable, error.message()};
  bytes = found;
  if (found != size)
    return {TableState::kWrongSize,
            std::to_string(found) + " bytes instead of " + std::to_string(size)};
  return {};
}

// Reads the opened file into `entries` (ReadTableFile), clearing them when
// they are not loaded.
Verdict ReadOpened(const OpenedFile& file, const TableInfo& table, std::int8_t* entries,
                   EventSink& events, const std::atomic<bool>* abort) {
  events.Note({LogKind::kReadingFile, table.id});
  FilePump pump(events, table, TablePhase::kReading);
  pump.After(0);
  Verdict verdict = ReadCheckedPieces(
      file.file, table, [&](std::size_t done) { return entries + done; },
      [&](std::size_t done) {
        pump.After(done);
        return !Stopped(abort);
      });
  // A table that was not read whole, or does not check, is not loaded
  // (treated as a file of the wrong size is), before anybody hears of it.
  if (verdict.state != TableState::kOk) std::memset(entries, 0, table.bytes);
  switch (verdict.state) {
    case TableState::kOk: events.Note({LogKind::kFileRead}); break;
    case TableState::kUnreadable:
      events.Note({LogKind::kFileUnreadable, table.id, verdict.message});
      break;
    case TableState::kDamaged:
      events.Note({LogKind::kFileDamaged, table.id, verdict.message});
      break;
    default: break;
  }
  return verdict;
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

// Maps and checks the opened file (MapCheckedTableFile); when the mapping is
// kept, the file's descriptor moves into `mapped`.
Verdict MapOpened(OpenedFile& file, const TableInfo& table, EventSink& events, MappedTable& mapped,
                  const std::atomic<bool>* abort, Gather gather) {
  const int fd = file.file.Get();
  // The identity before the check: a write that lands while the check runs
  // moves it, so the check cannot vouch for bytes it did not see.
  FileIdentity before;
  const bool known = FileIdentity::Of(fd, before);
  // The caller reads a private copy instead, checked as it is read; the
  // mapping and the file are let go.
  const auto copyInstead = [&](TableHolding why) {
    mapped.holding = why;
    return Verdict{};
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
    events.Note({LogKind::kReadingFile, table.id});
    events.Note({LogKind::kFileUnreadable, table.id, failure});
    return {mapError == ENOMEM ? TableState::kOutOfMemory : TableState::kUnreadable, failure};
  }
  if (gather == Gather::kInHugePages) {
    GatherInHugePages(mapping.Get(), fd, table.bytes);
    // Small pages would slow the searches down: a private copy.
    if (HugePageShare(mapping.Get(), table.bytes) < kEnoughHugePages)
      return copyInstead(TableHolding::kSmallPages);
  }
  events.Note({LogKind::kReadingFile, table.id});
  bool stopped = false;
  std::string fault = CheckMapping(mapping.Get(), table, events, abort, stopped);
  if (stopped) return {TableState::kAborted, {}};
  if (!fault.empty()) {
    events.Note({LogKind::kFileDamaged, table.id, fault});
    return {TableState::kDamaged, std::move(fault)};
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
    events.Note({LogKind::kFileChangedWhileRead, table.id});
    return copyInstead(TableHolding::kChangedWhileRead);
  }
  events.Note({LogKind::kFileRead});
  mapped.mapping = mapping.Release();
  mapped.file = std::move(file.file);
  mapped.identity = before;
  return {};
}

}  // namespace

TableOutcome OutcomeOf(TableId table, TableState state, std::uintmax_t fileBytes,
                       std::string message) {
  TableOutcome outcome;
  outcome.table = table;
  outcome.state = state;
  outcome.fileBytes = fileBytes;
  outcome.message = std::move(message);
  return outcome;
}

TableOutcome InspectTableFile(const std::filesystem::path& folder, const TableInfo& table) {
  std::uintmax_t bytes = 0;
  Verdict verdict = LookAt(PathOf(folder, table.file), table.bytes, bytes);
  return OutcomeOf(table.id, verdict.state, bytes, std::move(verdict.message));
}

TableOutcome VerifyTableFile(const std::filesystem::path& folder, const TableInfo& table,
                             EventSink& events, const std::atomic<bool>* abort) {
  const OpenedFile file = OpenTableFile(folder, table);
  Verdict verdict = file.verdict;
  if (file.file.Valid()) {
    std::vector<std::int8_t> piece(std::min(kFilePiece, table.bytes));
    FilePump pump(events, table, TablePhase::kVerifying);
    pump.After(0);
    verdict = ReadCheckedPieces(
        file.file, table, [&](std::size_t) { return piece.data(); },
        [&](std::size_t done) {
          pump.After(done);
          return !Stopped(abort);
        });
  }
  return OutcomeOf(table.id, verdict.state, file.bytes, std::move(verdict.message));
}

TableOutcome ReadTableFile(const std::filesystem::path& folder, const TableInfo& table,
                           std::int8_t* entries, EventSink& events,
                           const std::atomic<bool>* abort) {
  const OpenedFile file = OpenTableFile(folder, table);
  Verdict verdict = file.file.Valid() ? ReadOpened(file, table, entries, events, abort)
                                      : NotLoaded(file, table, events);
  return OutcomeOf(table.id, verdict.state, file.bytes, std::move(verdict.message));
}

TableOutcome MapCheckedTableFile(const std::filesystem::path& folder, const TableInfo& table,
                                 EventSink& events, MappedTable& mapped,
                                 const std::atomic<bool>* abort, Gather gather) {
  mapped = MappedTable{};
  OpenedFile file = OpenTableFile(folder, table);
  Verdict verdict = file.file.Valid() ? MapOpened(file, table, events, mapped, abort, gather)
                                      : NotLoaded(file, table, events);
  return OutcomeOf(table.id, verdict.state, file.bytes, std::move(verdict.message));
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
