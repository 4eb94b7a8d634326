// The board's functions for the page's own thread (tessarion-board.js, loaded
// by tessarion.js): reading a position, random positions and whether a
// position reaches its goal are answered at once, also while the worker runs
// a search or builds tables.
#include <emscripten/bind.h>

#include <string>

#include "tessarion/board.h"
#include "values.h"

namespace tessarion::web {
namespace {

// {board: [16 numbers]} or {error: "..."}: the tool's reading of a position.
val Parse(const std::string& text) {
  const ParsedPosition parsed = ParsePosition(text);
  if (!parsed.board) return ErrorValue(parsed.error);
  val result = val::object();
  result.set("board", BoardValue(*parsed.board));
  return result;
}

// A uniformly random position that reaches the goal, the first of the
// generator with this seed; null for no such goal.
val Random(int goal, unsigned seed) {
  const std::optional<GoalOrientation> g = GoalOf(goal);
  if (!g) return val::null();
  return BoardValue(PositionGenerator(seed, *g).Next());
}

// Whether the position's text is a position that reaches the goal.
bool Solvable(const std::string& text, int goal) {
  const ParsedPosition parsed = ParsePosition(text);
  const std::optional<GoalOrientation> g = GoalOf(goal);
  return parsed.board && g && IsSolvable(*parsed.board, *g);
}

}  // namespace

EMSCRIPTEN_BINDINGS(tessarion_board) {
  emscripten::function("parse", &Parse);
  emscripten::function("random", &Random);
  emscripten::function("solvable", &Solvable);
}

}  // namespace tessarion::web
