// Pattern databases: for every placement of a group of tiles, the least
// number of moves of the group's own tiles that bring them home, the blank
// wandering freely over the other cells. Built by breadth-first search
// (pattern_builder.h) and kept in table files named "p" + first + last (p15,
// p610, ...), raw bytes in rank order.
//
// The table files, one header for each concern: reading and checking them
// (file_reading.h), building and saving them (file_saving.h), the folder
// they live in and their names (folder_rule.h), and the leftovers of
// interrupted saves (leftover_files.h). TableSet (tessarion/tables.h) is
// made of these steps; this header gathers them.
#pragma once

#include "tables/file_reading.h"
#include "tables/file_saving.h"
#include "tables/folder_rule.h"
#include "tables/leftover_files.h"
