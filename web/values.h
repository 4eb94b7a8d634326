// What the page's two modules (board_binding.cpp, engine_binding.cpp) hand
// to JavaScript: plain objects and arrays made with embind's val, so that no
// text crosses the boundary to be parsed again.
#pragma once

#include <emscripten/val.h>

#include <optional>
#include <string>
#include <string_view>

#include "tessarion/board.h"

namespace tessarion::web {

using emscripten::val;

// A list of numbers as a JavaScript array.
template <typename List>
val NumberArray(const List& list) {
  val array = val::array();
  for (const auto value : list) array.call<void>("push", double(value));
  return array;
}

// The board's 16 numbers in reading order.
inline val BoardValue(const Board& board) { return NumberArray(board.cells); }

// {error: message}.
inline val ErrorValue(std::string_view message) {
  val result = val::object();
  result.set("error", std::string(message));
  return result;
}

// 0 upper left, 1 lower right (the order of GoalOrientation); nothing else.
inline std::optional<GoalOrientation> GoalOf(int goal) {
  if (goal != 0 && goal != 1) return std::nullopt;
  return static_cast<GoalOrientation>(goal);
}

}  // namespace tessarion::web
