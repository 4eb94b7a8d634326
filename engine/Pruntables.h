// The operations that the window calls: solve a board, draw a random one,
// start up the tables, load or build a pattern database, and read out the
// five lower bounds of a position; with the records they share.
#pragma once

#include "model/board.h"
#include "model/random_board.h"
#include "search/driver.h"
#include "search/report.h"
#include "search/search_state.h"
#include "search/search_threads.h"
#include "tables/catalogue.h"
#include "tables/pattern_database.h"
#include "tables/startup.h"
#include "tessarion/tessarion.h"
