// Tessarion: optimal solutions of the 15-puzzle.
//
//   #include <tessarion/tessarion.h>   (C++20: -std=c++20)
//
//   tessarion::TableSet tables(tessarion::ChooseTableFolder());
//   tables.Build(tessarion::Heuristic(tessarion::HeuristicKind::kPdb78).Tables());
//   tessarion::SolveRequest request;
//   request.board = *tessarion::ParsePosition("0 12 9 13 15 11 10 14 3 7 2 5 4 8 6 1").board;
//   request.heuristic = tessarion::HeuristicKind::kPdb78;
//   const tessarion::SolveResult result = tessarion::Solve(request, tables);
#pragma once

#include "tessarion/board.h"
#include "tessarion/catalogue.h"
#include "tessarion/events.h"
#include "tessarion/log_text.h"
#include "tessarion/solve.h"
#include "tessarion/tables.h"
#include "tessarion/version.h"
