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

constexpr std::array<std::uint16_t, 16> MakeNeighbourMasks() {
  std::array<std::uint16_t, 16> masks{};
  for (int c = 0; c < 16; ++c)
    for (int d = 0; d < 4; ++d)
      if (NeighbourTable[c][d] >= 0)
        masks[c] |= static_cast<std::uint16_t>(1u << NeighbourTable[c][d]);
  return masks;
}
constexpr std::array<std::uint16_t, 16> kNeighbourMask = MakeNeighbourMasks();

// RegionTable()[free * 16 + c]: the connected part of the free cells `free`
// that holds cell c (0 when c is not free).
const std::uint16_t* RegionTable() {
  static const std::unique_ptr<std::uint16_t[]> table = [] {
    auto t = std::make_unique<std::uint16_t[]>(65536 * 16);
    for (unsigned free = 0; free < 65536; ++free) {
      unsigned left = free;
      while (left) {
        unsigned region = left & -left;
        for (;;) {
          unsigned grown = region;
          for (unsigned r = region; r; r &= r - 1) grown |= kNeighbourMask[std::countr_zero(r)];
          grown &= free;
          if (grown == region) break;
          region = grown;
        }
        for (unsigned r = region; r; r &= r - 1)
          t[free * 16 + std::countr_zero(r)] = static_cast<std::uint16_t>(region);
        left &= ~region;
      }
    }
    return t;
  }();
  return table.get();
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

template <int K>
class LevelSearch {
 public:
  using Word = std::conditional_t<K == 8, std::uint16_t, std::uint32_t>;
  static constexpr int kFree = 16 - K;
  static constexpr int kHalf = static_cast<int>(sizeof(Word)) * 4;
  static constexpr unsigned kCodeMask = (1u << kFree) - 1;
  static_assert(kFree <= kHalf);

  LevelSearch(std::int8_t* table, TileGroup group, void* work)
      : table_(table),
        words_(static_cast<Word*>(work)),
        size_(GroupTableSize(K)),
        regions_(RegionTable()) {
    for (int m = 0; m < K; ++m) weight_[m] = DigitWeight(group, group.first + m);
  }

  std::int32_t Size() const { return size_; }

  // The goal placement, its blank region (around cell 0) on the frontier of
  // level 1.
  void Seed(std::int32_t goalRank, const Board& goal) {
    unsigned free = 0;
    for (int c = 0; c < 16; ++c)
      if (goal[c] == 0) free |= 1u << c;
    const unsigned region = regions_[free * 16 + 0];
    const unsigned ordinal = std::popcount(free & ((1u << std::countr_zero(region)) - 1));
    words_[goalRank] = static_cast<Word>(OpenBits(ordinal, FrontierLow(1)));
  }

  // Expands the frontier states of placements [begin, end) for level `depth`
  // and writes the entries of the placements first reached at depth - 1.
  void ExpandRange(std::int32_t begin, std::int32_t end, int depth, ThreadCounts& counts) const {
    const unsigned frontierLow = FrontierLow(depth);
    Pending pending;
    pending.newLow = FrontierLow(depth) ^ 1u;
    for (std::int32_t p = begin; p < end; ++p) {
      const Word w = std::atomic_ref<Word>(words_[p]).load(std::memory_order_relaxed);
      const unsigned low = w & kCodeMask;
      const unsigned high = (w >> kHalf) & kCodeMask;
      const unsigned frontier = high & (frontierLow ? low : ~low);
      if (!frontier) continue;
      // No expanded region yet: the placement was first reached last level.
      if (!(low & ~high)) table_[p] = static_cast<std::int8_t>(depth - 1);
      // Only this thread changes this placement's open codes; others may add
      // new codes to unseen regions meanwhile.
      const Word close = static_cast<Word>((frontier << kHalf) | (frontierLow ? 0u : frontier));
      std::atomic_ref<Word>(words_[p]).fetch_xor(close, std::memory_order_relaxed);
      ExpandPlacement(p, frontier, pending, counts);
    }
    for (int i = 0; i < pending.filled; ++i)
      Record(pending.ring[(pending.head + i) % Pending::kDistance], pending);
    pending.filled = 0;
    Flush(pending, counts);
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
  // A successor waiting for its word to arrive in the cache.
  struct Successor {
    std::int32_t rank;
    std::uint32_t ordinal;
  };

  // A ring of successors: each word is prefetched when its successor is
  // found and updated kDistance successors later, so that many cache misses
  // are in flight at once.
  struct Pending {
    static constexpr int kDistance = 32;
    Successor ring[kDistance];
    int head = 0;
    int filled = 0;
    unsigned newLow = 0;  // low bit of the code of new states
    std::int64_t placements = 0;
    std::int64_t states = 0;
  };

  static constexpr unsigned FrontierLow(int depth) { return static_cast<unsigned>(depth) & 1u; }
  static constexpr unsigned OpenBits(unsigned ordinal, unsigned lowBit) {
    return (1u << (ordinal + kHalf)) | (lowBit << ordinal);
  }

  void Flush(Pending& pending, ThreadCounts& counts) const {
    counts.placements.fetch_add(pending.placements, std::memory_order_relaxed);
    counts.states.fetch_add(pending.states, std::memory_order_relaxed);
    pending.placements = 0;
    pending.states = 0;
  }

  // Marks the successor's region new unless it has been seen.
  void Record(const Successor& s, Pending& pending) const {
    const unsigned seen = (1u << s.ordinal) | (1u << (s.ordinal + kHalf));
    std::atomic_ref<Word> word(words_[s.rank]);
    if (word.load(std::memory_order_relaxed) & seen) return;
    const Word old = word.fetch_or(static_cast<Word>(OpenBits(s.ordinal, pending.newLow)),
                                   std::memory_order_relaxed);
    if (old & seen) return;  // another thread was first
    ++pending.states;
    if (old == 0) ++pending.placements;
  }

  void ExpandPlacement(std::int32_t p, unsigned frontier, Pending& pending,
                       ThreadCounts& counts) const {
    // Step 1. Decode the placement: cells, occupied mask, lower-labelled
    // tiles of each tile, and the digit weight of the tile on each cell.
    unsigned digit[K];
    std::int32_t index = p;
    for (int m = K - 1; m >= 0; --m) {
      digit[m] = static_cast<unsigned>(index % (16 - m));
      index /= 16 - m;
    }
    unsigned occupied = 0;
    unsigned lower[K];
    std::int8_t tileAt[16];
    std::int32_t cellWeight[16];
    for (int m = 0; m < K; ++m) {
      const unsigned bit = NthSetBit(~occupied & 0xFFFFu, digit[m]);
      const int cell = std::countr_zero(bit);
      lower[m] = occupied;
      occupied |= bit;
      tileAt[cell] = static_cast<std::int8_t>(m);
      cellWeight[cell] = weight_[m];
    }
    const unsigned free = ~occupied & 0xFFFFu;

    // Step 2. Every move out of every frontier region.
    for (unsigned f = frontier; f; f &= f - 1) {
      const int start = std::countr_zero(NthSetBit(free, std::countr_zero(f)));
      const unsigned region = regions_[free * 16 + start];
      for (unsigned r = region; r; r &= r - 1) {
        const int j = std::countr_zero(r);
        for (unsigned movers = kNeighbourMask[j] & occupied; movers; movers &= movers - 1) {
          const int n = std::countr_zero(movers);
          const int m = tileAt[n];
          // The moving tile's digit changes by the cells passed less the
          // lower-labelled tiles passed; each higher-labelled tile passed
          // changes its digit by one.
          const int lo = std::min(j, n), hi = std::max(j, n);
          const unsigned between = occupied & ((1u << hi) - 1) & ~((2u << lo) - 1);
          std::int32_t delta = (hi - lo - std::popcount(between & lower[m])) * weight_[m];
          for (unsigned h = between & ~lower[m]; h; h &= h - 1)
            delta += cellWeight[std::countr_zero(h)];
          const std::int32_t q = j > n ? p + delta : p - delta;

          const unsigned nextFree = free ^ (1u << j) ^ (1u << n);
          const unsigned nextRegion = regions_[nextFree * 16 + n];
          const unsigned ordinal =
              std::popcount(nextFree & ((1u << std::countr_zero(nextRegion)) - 1));
          Push({q, ordinal}, pending);
        }
      }
    }
    if (pending.states > 4096) Flush(pending, counts);
  }

  void Push(const Successor& s, Pending& pending) const {
    __builtin_prefetch(&words_[s.rank], 1, 1);
    if (pending.filled == Pending::kDistance) {
      Record(pending.ring[pending.head], pending);
      pending.ring[pending.head] = s;
      pending.head = (pending.head + 1) % Pending::kDistance;
    } else {
      pending.ring[(pending.head + pending.filled++) % Pending::kDistance] = s;
    }
  }

  std::int8_t* table_;
  Word* words_;
  std::int32_t size_;
  const std::uint16_t* regions_;
  std::int32_t weight_[K];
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
  return static_cast<std::size_t>(GroupTableSize(k)) * (k == 8 ? 2 : 4);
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
