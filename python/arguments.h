// The module's arguments as the engine takes them, each checked the way the
// tool checks its own, with the tool's message in a ValueError.
#pragma once

#include <pybind11/pybind11.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tessarion/board.h"
#include "tessarion/catalogue.h"

namespace tessarion::python {

// The text with each NUL byte and each byte that is no part of UTF-8 shown
// as \xNN, so that Python can take it whole.
std::string ShownAsUtf8(const std::string& text);

// Raises ValueError with the whole of `message` (ShownAsUtf8).
[[noreturn]] void RaiseValueError(const std::string& message);

// The heuristic or the goal with that name; ValueError listing the choices.
HeuristicKind HeuristicNamed(const std::string& name);
GoalOrientation GoalNamed(const std::string& name);

// A whole number from `least` to `most`, as any Python integer (numpy's
// too): ValueError "jobs must be from 0 to 256, not 1099511627776" when
// outside, TypeError when not an integer.
std::int64_t WholeNumber(const char* name, const pybind11::handle& value, std::int64_t least,
                         std::int64_t most);

// A position as the tool reads it ("1 2 3 ...", commas allowed), or 16
// whole numbers: a sequence of 16, or 4 rows of 4 (a (4, 4) array). Both go
// through the tool's parser, so that a fault is told in its words.
Board BoardFrom(const pybind11::handle& position);

// The rows of an array of shape (N, 16) or (N, 4, 4) of any integer dtype,
// each value checked as it is before it is narrowed; ValueError names the
// first bad row and its real value, TypeError a dtype that is not an
// integer one. A sequence of sequences is read as numpy reads it.
std::vector<Board> BoardsFrom(const pybind11::handle& positions);

}  // namespace tessarion::python
