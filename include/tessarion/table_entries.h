// The memory behind the tables of a table set, for callers that need more
// than loading tables and solving with them: reading the entries, or giving
// a table its memory before anything is loaded into it. Most programs need
// none of it.
#pragma once

#include <cstdint>

#include "tessarion/catalogue.h"
#include "tessarion/events.h"
#include "tessarion/solve.h"
#include "tessarion/tables.h"

namespace tessarion {

// The table's entries, one byte per placement of its tiles in rank order
// (TableInfo::bytes of them); nullptr when it has no memory. Memory that
// ReserveTableEntries gave and nothing loaded reads 0, which a search takes
// as a weaker bound.
const std::int8_t* TableEntries(const TableSet& tables, TableId table);

// Gives the table zero-filled memory now, for a caller that must know at
// once whether the system has it. Throws std::bad_alloc when it has not.
void ReserveTableEntries(TableSet& tables, TableId table);

// Readout (tessarion/solve.h) with the tables as their memory holds them:
// memory that holds no table reads 0, a weaker bound. -1 when a table of
// the heuristic has no memory. Throws std::invalid_argument as Readout does.
int ReadoutWithEntriesAsTheyAre(HeuristicKind kind, const Board& board, GoalOrientation goal,
                                const TableSet& tables);

// Solve (tessarion/solve.h) with the tables as their memory holds them:
// only memory is needed, and memory that holds no table reads 0, a weaker
// bound that finds the same solutions with more nodes. Throws
// std::invalid_argument as Solve does, or when a table has no memory.
SolveResult SolveWithEntriesAsTheyAre(const SolveRequest& request, const TableSet& tables,
                                      EventSink& events = NoEvents());

}  // namespace tessarion
