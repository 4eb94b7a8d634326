// The operations that the window and the command-line tool call.
#pragma once

#include "host.h"
#include "model/board.h"
#include "model/position_text.h"
#include "model/random_board.h"
#include "search/driver.h"
#include "search/parallel_iteration.h"
#include "search/report.h"
#include "search/search_state.h"
#include "tables/catalogue.h"
#include "tables/indexing.h"
#include "tables/pattern_database.h"
#include "tables/startup.h"
