// The breadth-first search behind the pattern databases.
//
// A state is a placement of the group's tiles together with the region of
// free cells that holds the blank: the blank moves through its region at no
// cost, and a move slides a group tile that touches the region into it. The
// entry of a placement is the least depth over its regions, so a search that
// expands every state once, level by level, fills the table; each level line
// counts the placements first reached at that depth, and the search stops as
// soon as every placement is reached. (Disjoint additive pattern databases:
// Korf and Felner, 2002.)
//
// Every placement has one word with a two-bit code per free cell. Only the
// code of a region's lowest cell is used; it says whether that region is
// unseen (00), expanded (01), on the frontier of this level, or new at this
// level. The two open codes, 10 and 11, swap meanings from level to level, so
// the new states of one level are the frontier of the next without a pass
// over the array. Low code bits sit in the lower half of the word, high bits
// in the upper half.
#include "tables/pattern_builder.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <system_error>
#include <thread>
#include <type_traits>
#include <vector>

#if defined(__BMI2__)
#include <immintrin.h>
#endif

#include "host.h"

namespace tessarion {

namespace {

std::atomic<int> buildThreads{0};
std::atomic<bool> failCheck{false};

// Regions and moves are worked out on screen-order masks (bit 4 * row +
// column), where the neighbours of a cell are shifts; ranks use snake cells.
// SnakeOrder maps cells both ways.
constexpr unsigned kNotLeftColumn = 0xEEEEu;
constexpr unsigned kNotRightColumn = 0x7777u;

constexpr unsigned Grow(unsigned r) {
  return r | ((r >> 1) & kNotRightColumn) | ((r << 1) & kNotLeftColumn) | (r >> 4) |
         ((r << 4) & 0xFFFFu);
}

// Snake-order mask <-> screen-order mask: rows 1 and 3 run backwards.
inline unsigned SnakeToScreenMask(unsigned m) {
  constexpr std::uint8_t kReverse[16] = {0, 8, 4, 12, 2, 10, 6, 14, 1, 9, 5, 13, 3, 11, 7, 15};
  return (m & 0x0F0Fu) | (unsigned{kReverse[(m >> 4) & 15]} << 4) |
         (unsigned{kReverse[(m >> 12) & 15]} << 12);
}

// For every mask of free cells and every cell: the connected part of the
// free cells that holds the cell, and the ordinal (among the free cells) of
// that part's lowest cell, which names the part in the search's words.
struct RegionTables {
  std::uint16_t cells[65536 * 16];
  std::uint8_t ordinal[65536 * 16];
};

const RegionTables& Regions() {
  static const std::unique_ptr<RegionTables> tables = [] {
    auto t = std::make_unique<RegionTables>();
    for (unsigned free = 0; free < 65536; ++free) {
      for (unsigned left = free; left;) {
        unsigned region = left & -left;
        for (unsigned grown = Grow(region) & free; grown != region; grown = Grow(region) & free)
          region = grown;
        const auto ordinal =
            static_cast<std::uint8_t>(std::popcount(free & ((region & -region) - 1)));
        for (unsigned r = region; r; r &= r - 1) {
          t->cells[free * 16 + std::countr_zero(r)] = static_cast<std::uint16_t>(region);
          t->ordinal[free * 16 + std::countr_zero(r)] = ordinal;
        }
        left &= ~region;
      }
    }
    return t;
  }();
  return *tables;
}

// The bit of `mask` with the given ordinal among its set bits.
inline unsigned NthSetBit(unsigned mask, unsigned ordinal) {
#if defined(__BMI2__)
  return _pdep_u32(1u << ordinal, mask);
#else
  for (unsigned i = 0; i < ordinal; ++i) mask &= mask - 1;
  return mask & -mask;
#endif
}

// Counts of one thread, read by the calling thread for progress.
struct alignas(64) ThreadCounts {
  std::atomic<std::int64_t> placements{0};  // first reached at this level
  std::atomic<std::int64_t> states{0};      // found at this level
  std::atomic<bool> fault{false};
};

// Eight bytes of the word array read at once; the words are only ever
// changed by aligned atomic operations.
using WordGroup [[gnu::may_alias]] = std::uint64_t;

// Eight lanes of 32-bit integers, one per tile of the group.
using Lanes [[gnu::vector_size(32)]] = std::int32_t;

inline std::int32_t LaneSum(Lanes v) {
  std::int32_t sum = 0;
  for (int i = 0; i < 8; ++i) sum += v[i];
  return sum;
}

template <int K>
class LevelSearch {
 public:
  using Word = std::conditional_t<K == 8, std::uint16_t, std::uint32_t>;
  static constexpr int kFree = 16 - K;
  static constexpr int kHalf = static_cast<int>(sizeof(Word)) * 4;
  static constexpr unsigned kCodeMask = (1u << kFree) - 1;
  static_assert(kFree <= kHalf);
  static constexpr int kWordsPerLine = 64 / sizeof(Word);
  // kCodeMask in every word of eight bytes.
  static constexpr std::uint64_t kGroupCodeMask =
      kCodeMask * (sizeof(Word) == 2 ? 0x0001000100010001ull : 0x0000000100000001ull);

  LevelSearch(std::int8_t* table, TileGroup group, void* work)
      : table_(table),
        words_(static_cast<Word*>(work)),
        size_(GroupTableSize(K)),
        regions_(Regions()) {
    for (int m = 0; m < 8; ++m) {
      weight_[m] = m < K ? DigitWeight(group, group.first + m) : 0;
      tileIndex_[m] = m;
    }
  }

  std::int32_t Size() const { return size_; }

  // The goal placement, its blank region (around cell 0) on the frontier of
  // level 1.
  void Seed(std::int32_t goalRank, const Board& goal) {
    unsigned occupied = 0;
    for (int c = 0; c < 16; ++c)
      if (goal[c] != 0) occupied |= 1u << c;
    const unsigned free = ~SnakeToScreenMask(occupied) & 0xFFFFu;
    words_[goalRank] = static_cast<Word>(OpenBits(regions_.ordinal[free * 16 + 0], FrontierLow(1)));
  }

  // Expands the frontier states of placements [begin, end) for level `depth`
  // and writes the entries of the placements first reached at depth - 1.
  // `begin` is a multiple of a cache line's words.
  void ExpandRange(std::int32_t begin, std::int32_t end, int depth, ThreadCounts& counts) const {
    const unsigned frontierLow = FrontierLow(depth);
    Successors successors;
    successors.newLow = frontierLow ^ 1u;
    for (std::int32_t line = begin; line < end; line += kWordsPerLine) {
      // Step 1. Skip a cache line of placements without frontier states.
      const auto* group = reinterpret_cast<const WordGroup*>(words_ + line);
      std::uint64_t any = 0;
      for (int g = 0; g < 8; ++g) {
        const std::uint64_t x = __atomic_load_n(group + g, __ATOMIC_RELAXED);
        any |= (x >> kHalf) & (frontierLow ? x : ~x);
      }
      if (!(any & kGroupCodeMask)) continue;

      // Step 2. Expand the placements of the line that have some.
      for (std::int32_t p = line; p < std::min(end, line + kWordsPerLine); ++p) {
        const Word w = std::atomic_ref<Word>(words_[p]).load(std::memory_order_relaxed);
        const unsigned low = w & kCodeMask;
        const unsigned high = (w >> kHalf) & kCodeMask;
        const unsigned frontier = high & (frontierLow ? low : ~low);
        if (!frontier) continue;
        // No expanded region yet: the placement was first reached last level.
        if (!(low & ~high)) table_[p] = static_cast<std::int8_t>(depth - 1);
        // Only this thread changes this placement's open codes; others may
        // add new codes to its unseen regions meanwhile.
        const Word close = static_cast<Word>((frontier << kHalf) | (frontierLow ? 0u : frontier));
        std::atomic_ref<Word>(words_[p]).fetch_xor(close, std::memory_order_relaxed);
        ExpandPlacement(p, frontier, successors);
        if (successors.filled >= Successors::kBatch) {
          successors.Swap(*this);
          if (successors.states >= 4096) Flush(successors, counts);
        }
      }
    }
    successors.Swap(*this);
    successors.Swap(*this);
    Flush(successors, counts);
  }

  // After the last level: writes the entries of the placements first reached
  // at `depth` and checks that every placement was reached.
  bool FinishRange(std::int32_t begin, std::int32_t end, int depth) const {
    bool ok = true;
    for (std::int32_t p = begin; p < end; ++p) {
      const Word w = words_[p];
      const unsigned low = w & kCodeMask;
      const unsigned high = (w >> kHalf) & kCodeMask;
      ok &= w != 0;
      if (!(low & ~high)) table_[p] = static_cast<std::int8_t>(depth);
    }
    return ok;
  }

 private:
  // A successor state: a placement and the ordinal of its region's code.
  struct Successor {
    std::int32_t rank;
    std::uint32_t ordinal;
  };

  // Successors in two batches: the words of one batch are prefetched while
  // the other fills, and updated when it is full, so that many cache misses
  // are in flight at once.
  struct Successors {
    // A placement has at most 24 moves (the edges of the board), so a batch
    // never passes kBatch + 32 entries.
    static constexpr int kBatch = 64;
    Successor batch[2][kBatch + 32];
    int filled = 0;       // in the batch being filled
    int waiting = 0;      // in the other batch
    int current = 0;      // the batch being filled
    unsigned newLow = 0;  // low bit of the code of new states
    std::int64_t placements = 0;
    std::int64_t states = 0;

    // Updates the words of the waiting batch and starts filling it anew.
    void Swap(const LevelSearch& search) {
      const Successor* done = batch[current ^ 1];
      for (int i = 0; i < waiting; ++i) search.Record(done[i], *this);
      waiting = filled;
      filled = 0;
      current ^= 1;
    }
  };

  static constexpr unsigned FrontierLow(int depth) { return static_cast<unsigned>(depth) & 1u; }
  static constexpr unsigned OpenBits(unsigned ordinal, unsigned lowBit) {
    return (1u << (ordinal + kHalf)) | (lowBit << ordinal);
  }

  void Flush(Successors& successors, ThreadCounts& counts) const {
    counts.placements.fetch_add(successors.placements, std::memory_order_relaxed);
    counts.states.fetch_add(successors.states, std::memory_order_relaxed);
    successors.placements = 0;
    successors.states = 0;
  }

  // Marks the successor's region new unless it has been seen.
  void Record(const Successor& s, Successors& successors) const {
    const unsigned seen = (1u << s.ordinal) | (1u << (s.ordinal + kHalf));
    std::atomic_ref<Word> word(words_[s.rank]);
    if (word.load(std::memory_order_relaxed) & seen) return;
    const Word old = word.fetch_or(static_cast<Word>(OpenBits(s.ordinal, successors.newLow)),
                                   std::memory_order_relaxed);
    if (old & seen) return;  // another thread was first
    ++successors.states;
    if (old == 0) ++successors.placements;
  }

  // A decoded placement.
  struct Placement {
    std::int32_t rank;
    unsigned occupiedSnake;  // snake-order mask of the tiles
    unsigned occupied;       // the same in screen order
    unsigned free;           // screen-order mask of the free cells
    unsigned lower[K];       // snake cells of the lower-labelled tiles
    std::int8_t label[16];   // tile index on each snake cell, -1 when free
    Lanes cells;             // snake cell of each tile (-1 past the group)
  };

  // The move of the tile beside screen cell j, at j + kOffset, into j.
  template <int kOffset>
  [[gnu::always_inline]] void Move(const Placement& pl, int j, Successors& successors) const {
    const int n = j + kOffset;
    const int js = SnakeOrder[j], ns = SnakeOrder[n];
    const int m = pl.label[ns];
    std::int32_t delta = weight_[m];
    if constexpr (kOffset == 4 || kOffset == -4) {
      // The moving tile's digit changes by the cells passed less the
      // lower-labelled tiles passed; each higher-labelled tile passed changes
      // its digit by one.
      const int lo = std::min(js, ns), hi = std::max(js, ns);
      const unsigned between = pl.occupiedSnake & ((1u << hi) - 1) & ~((2u << lo) - 1);
      delta *= hi - lo - std::popcount(between & pl.lower[m]);
      const Lanes passed = (pl.cells > lo) & (pl.cells < hi) & (tileIndex_ > m);
      delta += LaneSum(passed & weight_);
    }
    const unsigned nextFree = pl.free ^ (1u << j) ^ (1u << n);
    Successor& s = successors.batch[successors.current][successors.filled++];
    s.rank = js > ns ? pl.rank + delta : pl.rank - delta;
    s.ordinal = regions_.ordinal[nextFree * 16 + n];
    __builtin_prefetch(&words_[s.rank], 1, 1);
  }

  void ExpandPlacement(std::int32_t p, unsigned frontier, Successors& successors) const {
    // Step 1. Decode the placement.
    Placement pl;
    pl.rank = p;
    unsigned digit[K];
    std::int32_t index = p;
    for (int m = K - 1; m >= 0; --m) {
      digit[m] = static_cast<unsigned>(index % (16 - m));
      index /= 16 - m;
    }
    pl.occupiedSnake = 0;
    pl.cells = Lanes{} - 1;
    std::memset(pl.label, -1, sizeof pl.label);
    for (int m = 0; m < K; ++m) {
      const unsigned bit = NthSetBit(~pl.occupiedSnake & 0xFFFFu, digit[m]);
      const int cell = std::countr_zero(bit);
      pl.lower[m] = pl.occupiedSnake;
      pl.occupiedSnake |= bit;
      pl.label[cell] = static_cast<std::int8_t>(m);
      pl.cells[m] = cell;
    }
    pl.occupied = SnakeToScreenMask(pl.occupiedSnake);
    pl.free = ~pl.occupied & 0xFFFFu;

    // Step 2. Every move into every frontier region, by direction.
    for (unsigned f = frontier; f; f &= f - 1) {
      const int start = std::countr_zero(NthSetBit(pl.free, std::countr_zero(f)));
      const unsigned region = regions_.cells[pl.free * 16 + start];
      for (unsigned r = region & (pl.occupied << 1) & kNotLeftColumn; r; r &= r - 1)
        Move<-1>(pl, std::countr_zero(r), successors);
      for (unsigned r = region & (pl.occupied >> 1) & kNotRightColumn; r; r &= r - 1)
        Move<1>(pl, std::countr_zero(r), successors);
      for (unsigned r = region & (pl.occupied << 4); r; r &= r - 1)
        Move<-4>(pl, std::countr_zero(r), successors);
      for (unsigned r = region & (pl.occupied >> 4); r; r &= r - 1)
        Move<4>(pl, std::countr_zero(r), successors);
    }
  }

  std::int8_t* table_;
  Word* words_;
  std::int32_t size_;
  const RegionTables& regions_;
  Lanes weight_;     // digit weight of each tile, 0 past the group
  Lanes tileIndex_;  // 0, 1, ..., 7
};

// Runs body(begin, end, counts) over [0, size) in chunks on every thread;
// the calling thread pumps events and reports progress between its chunks.
template <class Body, class Progress>
void ForEachChunk(std::int32_t size, std::vector<ThreadCounts>& counts, Body&& body,
                  Progress&& progress) {
  constexpr std::int32_t kChunk = 8192;
  using Clock = std::chrono::steady_clock;
  constexpr auto kPumpInterval = std::chrono::milliseconds(25);
  constexpr auto kProgressInterval = std::chrono::milliseconds(200);
  std::atomic<std::int32_t> next{0};
  auto work = [&](ThreadCounts& mine, bool caller) {
    auto lastPump = Clock::now();
    auto lastProgress = lastPump;
    for (;;) {
      const std::int32_t begin = next.fetch_add(kChunk, std::memory_order_relaxed);
      if (begin >= size) break;
      body(begin, std::min(size, begin + kChunk), mine);
      if (!caller) continue;
      const auto now = Clock::now();
      if (now - lastPump >= kPumpInterval) {
        Host().ProcessEvents();
        lastPump = Clock::now();
      }
      if (now - lastProgress >= kProgressInterval) {
        progress();
        lastProgress = now;
      }
    }
  };
  std::vector<std::thread> helpers;
  const int threads = static_cast<int>(counts.size());
  if (size > kChunk) {
    for (int t = 1; t < threads; ++t) {
      try {
        helpers.emplace_back(work, std::ref(counts[static_cast<std::size_t>(t)]), false);
      } catch (const std::system_error&) {
        break;  // carry on with the threads there are
      }
    }
  }
  work(counts[0], true);
  for (std::thread& h : helpers) h.join();
}

template <int K>
bool Build(std::int8_t* table, TileGroup group, void* work) {
  LevelSearch<K> search(table, group, work);
  const std::int32_t size = search.Size();
  int threads = buildThreads.load();
  if (threads <= 0) threads = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  std::vector<ThreadCounts> counts(static_cast<std::size_t>(threads));

  Board goal{};
  for (int t = group.first; t <= group.last; ++t) goal[t] = static_cast<std::int8_t>(t);
  search.Seed(RankGroup(goal, group.first, group.last), goal);

  std::int64_t reached = 1;
  int depth = 0;
  auto sum = [&](auto member) {
    std::int64_t total = 0;
    for (ThreadCounts& c : counts) total += (c.*member).load(std::memory_order_relaxed);
    return total;
  };
  auto progress = [&] {
    Host().ReportProgress(double(reached + sum(&ThreadCounts::placements)) / double(size));
  };
  // Entry 0 is held back until the table is complete, so that a half-built
  // table never tests as present.
  std::int8_t firstEntry = 0;
  bool ok = true;
  while (reached < size) {
    ++depth;
    for (ThreadCounts& c : counts) {
      c.placements.store(0);
      c.states.store(0);
    }
    ForEachChunk(
        size, counts,
        [&](std::int32_t begin, std::int32_t end, ThreadCounts& mine) {
          search.ExpandRange(begin, end, depth, mine);
        },
        progress);
    if (table[0] != 0) {
      firstEntry = table[0];
      table[0] = 0;
    }
    const std::int64_t found = sum(&ThreadCounts::placements);
    Host().AppendLog("depth: " + std::to_string(depth) + "   count:  " + std::to_string(found));
    reached += found;
    // A level that finds no state ends the search; placements left over
    // would mean the moves or the regions are wrong.
    if (sum(&ThreadCounts::states) == 0 && reached < size) {
      ok = false;
      break;
    }
  }
  if (ok) {
    ForEachChunk(
        size, counts,
        [&](std::int32_t begin, std::int32_t end, ThreadCounts& mine) {
          if (!search.FinishRange(begin, end, depth)) mine.fault.store(true);
        },
        progress);
    for (ThreadCounts& c : counts) ok &= !c.fault.load();
    if (table[0] == 0) table[0] = firstEntry;
    ok &= table[0] != 0 && table[RankGroup(goal, group.first, group.last)] == 0;
  }
  if (failCheck.load()) ok = false;
  if (ok) Host().ReportProgress(1.0);
  return ok;
}

}  // namespace

std::size_t PatternBuildWorkBytes(int k) {
  // Whole cache lines: the scan reads a line at a time.
  const std::size_t bytes = static_cast<std::size_t>(GroupTableSize(k)) * (k == 8 ? 2 : 4);
  return (bytes + 63) / 64 * 64;
}

bool BuildPatternTable(std::int8_t* table, TileGroup group, void* work) {
  switch (group.Size()) {
    case 1: return Build<1>(table, group, work);
    case 2: return Build<2>(table, group, work);
    case 3: return Build<3>(table, group, work);
    case 4: return Build<4>(table, group, work);
    case 5: return Build<5>(table, group, work);
    case 6: return Build<6>(table, group, work);
    case 7: return Build<7>(table, group, work);
    case 8: return Build<8>(table, group, work);
  }
  return false;
}

void SetPatternBuildThreads(int threads) { buildThreads.store(threads); }

void FailPatternBuildCheckForTesting(bool fail) { failCheck.store(fail); }

}  // namespace tessarion
