// Fuzz target: any text given to the position parser. A board it accepts
// holds each of 0..15 once and prints as text that parses back to the same
// board; a refusal comes with a short reason.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_check.h"
#include "model/snake_board.h"
#include "tessarion/board.h"

using namespace tessarion;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const ParsedPosition parsed = ParsePosition(text);
  if (!parsed.board) {
    FUZZ_CHECK(!parsed.error.empty());
    // A token is quoted with 20 characters at most; a grid's cell is named
    // by its row and column.
    FUZZ_CHECK(parsed.error.size() <= 80);
    return 0;
  }
  FUZZ_CHECK(parsed.error.empty());
  FUZZ_CHECK(IsPermutation(*parsed.board));
  const std::string formatted = FormatPosition(*parsed.board);
  const ParsedPosition again = ParsePosition(formatted);
  FUZZ_CHECK(again.board.has_value());
  FUZZ_CHECK(*again.board == *parsed.board);
  FUZZ_CHECK(FormatPosition(*again.board) == formatted);
  return 0;
}
