// The table builder again, for processors with AVX2, BMI1/2, POPCNT and FMA
// (x86-64-v3); pattern_builder.cpp picks this copy at run time where the
// processor has them. Every header is included before the target pragma, so
// that what the headers define (and the linker may share with other files)
// stays built for any x86-64 processor; only this file's own functions get
// the newer instructions.
#include <immintrin.h>
#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "tables/pattern_builder.h"
#include "tables/table_check.h"
#include "tessarion/events.h"

#pragma GCC target("avx2,bmi,bmi2,popcnt,fma")
#define TESSARION_BUILDER_V3
#include "tables/level_search.h"

namespace tessarion {

bool BuildPatternTableV3(std::int8_t* table, TileGroup group, void* work,
                         const BuildContext& context) {
  return BuildAnySize(table, group, work, context);
}

}  // namespace tessarion
