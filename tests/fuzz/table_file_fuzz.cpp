// Fuzz target: a file of any size and content in the place of p79, the
// smallest table (3360 entries, within reach of a fuzzer's inputs), loaded
// with load only. The first byte picks the form of the load (read into
// memory or mapped), the other bytes are the file. A file of the wrong size
// is never read: the table stays as it was. A file of the right size is
// either loaded whole, and then passes the check, or refused whole, the
// table left not loaded.
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "fuzz_check.h"
#include "recording_sink.h"
#include "tables/file_reading.h"
#include "tables/table_check.h"
#include "tables/table_memory.h"

using namespace tessarion;
namespace fs = std::filesystem;

namespace {

constexpr TableId kTable = TableId::k7to9;
constexpr std::int8_t kUntouched = 0x55;

const fs::path& Folder() {
  static const fs::path folder = [] {
    const fs::path base = fs::is_directory("/dev/shm") ? "/dev/shm" : fs::temp_directory_path();
    fs::path f = base / ("tessarion-table-fuzz-" + std::to_string(getpid()));
    fs::create_directories(f);
    std::atexit([] { fs::remove_all(Folder()); });
    return f;
  }();
  return folder;
}

bool EndsWith(const std::string& text, const std::string& tail) {
  return text.size() >= tail.size() &&
         text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const TableInfo& table = Table(kTable);
  const bool mapped = (data[0] & 8) != 0;
  const std::string name(table.file);
  const std::size_t entries = table.bytes;
  const auto* content = reinterpret_cast<const std::int8_t*>(data + 1);
  const std::size_t bytes = size - 1;

  std::ofstream(Folder() / name, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(content), static_cast<std::streamsize>(bytes));
  FUZZ_CHECK(InspectTableFile(Folder(), table).state ==
             (bytes == entries ? TableState::kOk : TableState::kWrongSize));

  LogSink host;
  std::vector<std::int8_t> loaded(entries, kUntouched);
  TableOutcome outcome;
  if (mapped) {
    MappedTable file;
    outcome = MapCheckedTableFile(Folder(), table, host, file);
    // Nobody else writes the file: it is mapped, not copied.
    FUZZ_CHECK(file.holding == TableHolding::kMapped);
    FUZZ_CHECK(outcome.Ok() == (file.mapping != nullptr));
    FUZZ_CHECK(outcome.Ok() == file.file.Valid());
    if (file.mapping) {
      std::copy(file.mapping, file.mapping + entries, loaded.begin());
      UnmapTableFile(file.mapping, entries);
    } else if (bytes == entries) {
      std::fill(loaded.begin(), loaded.end(), 0);
    }
  } else {
    outcome = ReadTableFile(Folder(), table, loaded.data(), host);
  }
  FUZZ_CHECK(outcome.table == kTable);
  fs::remove(Folder() / name);

  FUZZ_CHECK(!host.log.empty());
  if (bytes != entries) {
    // Never read, not even in part.
    FUZZ_CHECK(
        std::all_of(loaded.begin(), loaded.end(), [](std::int8_t e) { return e == kUntouched; }));
    FUZZ_CHECK(host.log.size() == 1 && EndsWith(host.log[0], "; not used"));
    FUZZ_CHECK(outcome.state == TableState::kWrongSize);
    return 0;
  }
  if (CheckTable(content, kTable).empty()) {
    FUZZ_CHECK(std::equal(loaded.begin(), loaded.end(), content));
    FUZZ_CHECK(host.log == (std::vector<std::string>{"reading from file " + name, " done"}));
    FUZZ_CHECK(outcome.Ok());
  } else {
    // Refused whole: the table is left not loaded.
    FUZZ_CHECK(std::all_of(loaded.begin(), loaded.end(), [](std::int8_t e) { return e == 0; }));
    FUZZ_CHECK(EndsWith(host.log.back(), "; not used"));
    FUZZ_CHECK(outcome.state == TableState::kDamaged);
  }
  return 0;
}
