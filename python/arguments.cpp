/*
 * Turns Python objects into the engine's own values, or raises a Python exception that says what
 * is wrong with them. A single position is rewritten as text and handed to ParsePosition, so
 * strings, flat sequences and nested rows share one set of rules. Arrays of positions take a
 * direct path over the raw values and go through the parser only for a row that is no permutation.
 * Messages for ValueError pass through ShownAsUtf8, since they can quote the caller's own text.
 * The functions that touch Python objects need the interpreter lock held.
 */
#include "arguments.h"

#include <pybind11/numpy.h>
#include <sched.h>

#include <algorithm>
#include <fstream>
#include <limits>
#include <optional>
#include <thread>
#include <type_traits>

namespace py = pybind11;

namespace tessarion::python {

namespace {

// Written as Python writes a tuple: one dimension of 5 gives "(5,)", two give "(3, 15)", and none
// gives "()".
std::string ShapeText(const py::array& a) {
  std::string text = "(";
  for (py::ssize_t d = 0; d < a.ndim(); ++d) (text += d ? ", " : "") += std::to_string(a.shape(d));
  return text + (a.ndim() == 1 ? ",)" : ")");
}

std::string TypeName(const py::handle& object) {
  return py::str(py::type::of(object).attr("__name__"));
}

Board ParsedBoard(const std::string& text, const std::string& prefix = {}) {
  const ParsedPosition parsed = ParsePosition(text);
  if (!parsed.board) RaiseValueError(prefix + parsed.error);
  return *parsed.board;
}

// " ".join(str(operator.index(item)) for item in items); TypeError for an
// item that is not a whole number.
std::string NumbersText(const py::handle& items) {
  std::string text;
  for (const py::handle item : items) {
    PyObject* number = PyNumber_Index(item.ptr());
    // PyNumber_Index hands back a new reference or null with a Python error set; the null is
    // rethrown as it is, and the steal below takes ownership of the reference.
    if (number == nullptr) throw py::error_already_set();
    (text += text.empty() ? "" : " ") += py::str(py::reinterpret_steal<py::object>(number));
  }
  return text;
}

// A row of a grid: a sequence that is not a number (numpy's arrays of one
// or more dimensions take __index__ too, and refuse it).
bool IsRow(const py::handle& item) {
  // Arrays are tested first because their type has __index__ whatever their shape, so the
  // PyIndex_Check below would call a real row a number. A 0-dimensional array is a single number,
  // not a row.
  if (py::isinstance<py::array>(item)) return py::reinterpret_borrow<py::array>(item).ndim() > 0;
  return !py::isinstance<py::str>(item) && !py::isinstance<py::bytes>(item) &&
         py::hasattr(item, "__iter__") && !PyIndex_Check(item.ptr());
}

// The rows of one integer dtype, every value checked as it is: 0 to 15, or
// 16 for the blank as in the tool's text; then each row a permutation,
// whose faults are told as the tool tells them.
template <class T>
void ReadRows(const py::array& array, std::vector<Board>& boards) {
  // Relies on BoardsFrom having made the array C-contiguous and in native byte order. Shapes (N,
  // 16) and (N, 4, 4) then have the same layout, with board i starting at value 16 * i.
  const T* values = static_cast<const T*>(array.data());
  for (std::size_t i = 0; i < boards.size(); ++i) {
    const T* row = values + i * 16;
    Board& board = boards[i];
    for (int c = 0; c < 16; ++c) {
      // Compared in the array's own type, before narrowing: a 261 cast to eight bits first would
      // pass as 5.
      bool inRange = row[c] <= 16;
      if constexpr (std::is_signed_v<T>) inRange &= row[c] >= 0;
      if (!inRange) {
        using Wide = std::conditional_t<std::is_signed_v<T>, long long, unsigned long long>;
        // The widest type of the same signedness prints the value as the caller gave it; a large
        // uint64 would come out negative through a signed type.
        RaiseValueError("row " + std::to_string(i) + ": number " +
                        std::to_string(static_cast<Wide>(row[c])) + " is outside 0 to 15 (entry " +
                        std::to_string(c + 1) + ")");
      }
      // The mask changes only 16, which becomes 0, the blank; 0 to 15 stay as they are.
      board[c] = static_cast<std::int8_t>(row[c] & 15);
    }
    if (IsPermutation(board)) continue;
    std::string text;
    for (int c = 0; c < 16; ++c) (text += c ? " " : "") += std::to_string(board[c]);
    // Here 16 already reads as 0, so a row holding both 0 and 16 is reported as having two zeros.
    board = ParsedBoard(text, "row " + std::to_string(i) + ": ");
  }
}

}  // namespace

std::string ShownAsUtf8(const std::string& text) {
  std::string shown;
  const auto escaped = [&shown](unsigned char byte) {
    constexpr char kHex[] = "0123456789abcdef";
    ((shown += "\\x") += kHex[byte >> 4]) += kHex[byte & 15];
  };
  for (std::size_t i = 0; i < text.size();) {
    // 80 to BF are continuation bytes and cannot start a sequence; C0 and C1 could start only
    // overlong forms, and F5 upwards only code points past the last one.
    const auto byte = static_cast<unsigned char>(text[i]);
    // The length of the sequence that this byte starts, 0 for none.
    const std::size_t length = byte == 0     ? 0
                               : byte < 0x80 ? 1
                               : byte < 0xC2 ? 0
                               : byte < 0xE0 ? 2
                               : byte < 0xF0 ? 3
                               : byte < 0xF5 ? 4
                                             : 0;
    // The length is tested against the end of the text first, so the reads of the following bytes
    // stay inside it.
    bool whole = length > 0 && i + length <= text.size();
    for (std::size_t k = 1; whole && k < length; ++k)
      whole = (static_cast<unsigned char>(text[i + k]) & 0xC0) == 0x80;
    // No overlong forms, surrogates or code points past U+10FFFF.
    if (whole && length > 2) {
      const auto second = static_cast<unsigned char>(text[i + 1]);
      // The limits come from the edges of the ranges: U+0800 is E0 A0 80, U+D7FF is ED 9F BF,
      // U+10000 is F0 90 80 80 and U+10FFFF is F4 8F BF BF.
      whole = !(byte == 0xE0 && second < 0xA0) && !(byte == 0xED && second > 0x9F) &&
              !(byte == 0xF0 && second < 0x90) && !(byte == 0xF4 && second > 0x8F);
    }
    if (!whole) {
      escaped(byte);
      // Only one byte is skipped, so the next is judged afresh: E2 followed by "A" gives "\xe2A",
      // and the letter is kept.
      ++i;
      continue;
    }
    shown.append(text, i, length);
    i += length;
  }
  return shown;
}

void RaiseValueError(const std::string& message) { throw py::value_error(ShownAsUtf8(message)); }

HeuristicKind HeuristicNamed(const std::string& name) {
  if (const std::optional<HeuristicKind> kind = HeuristicFromName(name)) return *kind;
  std::string choices;
  for (const HeuristicInfo& h : kHeuristics) (choices += choices.empty() ? "" : ", ") += h.name;
  // RaiseValueError is [[noreturn]], which is why no return follows.
  RaiseValueError("heuristic must be one of " + choices + ", not '" + name + "'");
}

GoalOrientation GoalNamed(const std::string& name) {
  if (const std::optional<GoalOrientation> goal = GoalFromName(name)) return *goal;
  RaiseValueError("goal must be lower-right or upper-left, not '" + name + "'");
}

std::int64_t WholeNumber(const char* name, const py::handle& value, std::int64_t least,
                         std::int64_t most) {
  // Python's bool is a subclass of int and would pass as 0 or 1, so it is refused by name.
  if (PyBool_Check(value.ptr()) || !PyIndex_Check(value.ptr()))
    throw py::type_error(std::string(name) + " must be a whole number, not " + TypeName(value));
  const py::object number = py::reinterpret_steal<py::object>(PyNumber_Index(value.ptr()));
  if (!number) throw py::error_already_set();
  int overflow = 0;
  const long long n = PyLong_AsLongLongAndOverflow(number.ptr(), &overflow);
  // -1 is also a valid result, so only a pending Python error marks a failure. A number too large
  // for long long sets `overflow` without an error and is reported below as out of range, its
  // digits taken from Python's own str.
  if (n == -1 && PyErr_Occurred()) throw py::error_already_set();
  if (overflow != 0 || n < least || n > most)
    RaiseValueError(std::string(name) + " must be from " + std::to_string(least) + " to " +
                    std::to_string(most) + ", not " + std::string(py::str(number)));
  return n;
}

Board BoardFrom(const py::handle& position) {
  if (py::isinstance<py::str>(position)) return ParsedBoard(position.cast<std::string>());
  // Iterating bytes yields integers, so without this test b"..." would be read as a sequence of
  // character codes.
  if (py::isinstance<py::bytes>(position) || !py::hasattr(position, "__iter__"))
    throw py::type_error("a position is a string of 16 numbers or a sequence of them, not " +
                         TypeName(position));
  // Four rows of four, as a (4, 4) array or nested lists: read as the
  // tool reads a grid, which names the row and column of a fault.
  const py::list items = py::reinterpret_steal<py::list>(PySequence_List(position.ptr()));
  if (!items) throw py::error_already_set();
  // Copying into a list lets the first item be looked at even when the position is a one-pass
  // iterator. That item decides the form: after a row the rest must be rows too, and after a
  // number a later list fails in NumbersText.
  if (!items.empty() && IsRow(items[0])) {
    std::string text;
    for (const py::handle row : items) {
      if (!IsRow(row))
        throw py::type_error("a position of rows holds sequences of numbers, not " + TypeName(row));
      (text += text.empty() ? "" : "\n") += NumbersText(row);
    }
    // The line breaks between rows are what lets the parser see a grid.
    return ParsedBoard(text);
  }
  return ParsedBoard(NumbersText(items));
}

std::vector<Board> BoardsFrom(const py::handle& positions) {
  // The caller's array as it is: contiguous, of its own dtype; values of
  // the other byte order are read as values, in this machine's order.
  py::array array = py::array::ensure(positions, py::array::c_style);
  if (!array) throw py::error_already_set();
  if (!array.dtype().attr("isnative").cast<bool>())
    array = array.attr("astype")(array.dtype().attr("newbyteorder")("="));
  const bool rows16 = array.ndim() == 2 && array.shape(1) == 16;
  const bool grids = array.ndim() == 3 && array.shape(1) == 4 && array.shape(2) == 4;
  if (!rows16 && !grids)
    RaiseValueError("positions must be an array of shape (N, 16) or (N, 4, 4), not " +
                    ShapeText(array));
  // An array with N = 0 gives an empty vector, not an error.
  std::vector<Board> boards(static_cast<std::size_t>(array.shape(0)));
  const char kind = array.dtype().kind();
  const auto size = array.dtype().itemsize();
  // Chosen by kind and width rather than by C type, since two C types of equal width can be
  // distinct dtypes. Booleans and floats have other kind letters and end in the TypeError.
  if (kind == 'i' && size == 1)
    ReadRows<std::int8_t>(array, boards);
  else if (kind == 'i' && size == 2)
    ReadRows<std::int16_t>(array, boards);
  else if (kind == 'i' && size == 4)
    ReadRows<std::int32_t>(array, boards);
  else if (kind == 'i' && size == 8)
    ReadRows<std::int64_t>(array, boards);
  else if (kind == 'u' && size == 1)
    ReadRows<std::uint8_t>(array, boards);
  else if (kind == 'u' && size == 2)
    ReadRows<std::uint16_t>(array, boards);
  else if (kind == 'u' && size == 4)
    ReadRows<std::uint32_t>(array, boards);
  else if (kind == 'u' && size == 8)
    ReadRows<std::uint64_t>(array, boards);
  else
    throw py::type_error("positions must be an array of integers, not of " +
                         std::string(py::str(array.dtype())));
  return boards;
}

}  // namespace tessarion::python
