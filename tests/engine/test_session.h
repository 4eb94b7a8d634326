// The test programs' solve session: one session, table set, control and
// event sink for the whole program, the records under the names the window's
// design gives them (SearchState, SolutionMoves, SolutionLength), and the
// operations that solve, start up and read out in it; with the engine's
// headers that the tests of the search use. The engine itself keeps none of
// this: every caller of the library owns its session.
#pragma once

#include <cstdint>

#include "model/random_board.h"
#include "model/snake_board.h"
#include "search/driver.h"
#include "search/report.h"
#include "search/search_state.h"
#include "search/search_threads.h"
#include "tables/file_reading.h"
#include "tables/file_saving.h"
#include "tables/folder_rule.h"
#include "tables/leftover_files.h"
#include "tables/table_groups.h"
#include "tessarion/table_entries.h"
#include "tessarion/tessarion.h"

namespace tessarion {

extern SolveSession DefaultSession;
inline SearchStateRecord& SearchState = DefaultSession.state;
inline std::int32_t (&SolutionMoves)[kMoveStackSize] = DefaultSession.solutionMoves;
inline std::int32_t& SolutionLength = DefaultSession.solutionLength;

// The control of the session's solves (their solution mode and abort).
extern SolveControl DefaultControl;
// Where the session's operations send their events; nothing until set.
void SetDefaultEvents(EventSink* events);
EventSink& DefaultEvents();

// The session's tables, in the working folder until SetDefaultTableFolder.
TableSet& DefaultTables();
void SetDefaultTableFolder(TableFolder folder);

// Solves the board in the session with DefaultControl, the default tables
// and events, and the bound cap of SetBoundCap (kBoundCap at first);
// returns what the driver returns (search/driver.h).
int SolveBoard(const Board& board, GoalOrientation orientation, HeuristicKind kind);
void SetBoundCap(int cap);

// Gives every default table its memory (the 7-8 pair may be refused, and
// then both are absent), builds the walking-distance table and loads the
// tables whose files are there. Once, until ResetTablesForTesting.
void InitialiseTables();
void ResetTablesForTesting();
// Absent: no memory. Loaded: its first entry is not 0.
bool TableAbsent(TableId id);
bool TableLoaded(TableId id);
void ReleaseLargeTables();

// A generator with the classic 15-bit output for the tests' shuffles, and a
// random board drawn from it (as PositionGenerator::Next draws).
void SeedRandom(std::uint32_t seed);
int RandomNumber();
Board& RandomBoard(Board& board, GoalOrientation orientation);

}  // namespace tessarion
