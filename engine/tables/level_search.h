// The breadth-first search behind the pattern databases. This header is the
// builder's own: pattern_builder.cpp compiles it for any x86-64 processor and
// pattern_builder_v3.cpp once more for x86-64-v3, each copy in a namespace
// of its file.
//
//
// A state is a placement of the group's tiles together with the region of
// free cells that holds the blank (region_names.h names the regions of every
// set of free cells): the blank moves through its region at no cost, and a
// move slides a group tile that touches the region into it. The entry of a
// placement is the least depth over its regions, so a search that expands
// every state once, level by level, fills the table; each level line counts
// the placements first reached at that depth, and the search stops as soon
// as every placement is reached. (Disjoint additive pattern databases:
// Korf and Felner, 2002.)
//
// Every state has a two-bit code: unseen (00), expanded (01), on the
// frontier of this level, or new at this level. The two open codes, 10 and
// 11, swap meanings from level to level, so the new states of one level are
// the frontier of the next without a pass over the array. Two bits a state
// and no more: 356 MB for the 1.4 billion states of 8 tiles.
//
// The states are kept by their cells, their region and the order of the
// tiles on the cells, not by rank. The placements on one set of cells are
// numbered by the order of the tiles on them (the digit of a tile is its
// position among the positions the lower-labelled tiles leave, as in a rank),
// and every region of every set of cells has a block of K! codes in that
// order: the low bits of 32 orders in the lower half of a 64-bit word, their
// high bits in the upper half. The blocks of one set of cells lie together.
// All placements on one set of cells share their regions and their moves,
// and a move leads every state of a block into one other block: the
// successor keeps the order when the moving tile passes no other tile, so a
// whole word of frontier states is recorded in its successors' word in one
// go; otherwise the order changes by the same rule for every state of the
// block (the tile at one position moves to another), looked up in a table,
// and the successors still lie within one block (10 KB for 8 tiles), which
// stays in the nearest cache while the move is done.
//
// A level goes through the sets of cells that got new states in the level
// before; a set of cells belongs to one thread while it is scanned, and the
// others only add new codes to it meanwhile, by atomic operations on whole
// words. Its placements first reached at the previous depth are those with
// a frontier state and no expanded one: their entries are written and
// counted then, and the level line of a depth follows the scan of the next
// level. The search knows the group's largest entry, so it does not expand
// the states of the last depth; it only writes their entries.
#pragma once

#include <algorithm>
#include <atomic>
#include <bit>
#include <chrono>
#include <memory>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#if defined(__BMI2__) || defined(TESSARION_BUILDER_V3)
#include <immintrin.h>
#endif

#include "tables/pattern_builder.h"
#include "tables/region_names.h"
#include "tables/table_check.h"

namespace tessarion {

namespace {

// The bit of `mask` with the given ordinal among its set bits.
inline unsigned NthSetBit(unsigned mask, unsigned ordinal) {
#if defined(__BMI2__) || defined(TESSARION_BUILDER_V3)
  return _pdep_u32(1u << ordinal, mask);
#else
  for (unsigned i = 0; i < ordinal; ++i) mask &= mask - 1;
  return mask & -mask;
#endif
}

int BuildThreads(const PatternBuildSettings& settings) {
  if (settings.threads > 0) return settings.threads;
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
  // The page (web/) starts no threads.
  return 1;
#else
  return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
#endif
}

// The words of the codes of one region's block: 32 orders a word.
constexpr std::int32_t BlockWords(int k) {
  return static_cast<std::int32_t>((FallingFactorial(k, k) + 31) / 32);
}

// The entries of a large table are found in an order far from the rank's, and
// a write to a random place of a large table waits for the page tables. So
// they are gathered in blocks, one per stretch of 2^19 ranks (512 KB), and a
// full block is written in one go, to one stretch. A thread's blocks hold
// 2048 entries each (8 MB for 8 tiles), fewer where many threads would
// together take more than 16 MB.
struct EntryLayout {
  int shift = 0;  // a block covers 2^shift ranks; 0: no blocks
  std::int32_t capacity = 0;
  std::int32_t blocks = 0;
  std::size_t Bytes() const { return std::size_t(blocks) * std::size_t(capacity) * 4; }
};

EntryLayout EntryLayoutFor(int k, const PatternBuildSettings& settings) {
  EntryLayout layout;
  const int testShift = settings.entryBlockShift;
  if (k < 7 && !testShift) return layout;
  layout.shift = testShift ? testShift : 19;
  layout.blocks = (GroupTableSize(k) >> layout.shift) + 1;
  constexpr std::int32_t kAllEntries = std::int32_t{1} << 22;
  layout.capacity =
      testShift ? 16
                : std::clamp(kAllEntries / (BuildThreads(settings) * layout.blocks), 256, 2048);
  return layout;
}

// The search for a group of K tiles.
template <int K>
class LevelSearch {
 public:
  static constexpr int kFree = 16 - K;
  static constexpr std::int32_t kOrders = static_cast<std::int32_t>(FallingFactorial(K, K));
  static constexpr std::int32_t kBlockWords = BlockWords(K);

  // A move of the placements on one set of cells out of one region.
  struct PlannedMove {
    std::uint32_t destination;  // first word of the block of the cells and region after it
    std::uint16_t cells;        // the cells after it
    std::int16_t orderMap;      // the change of the order (orderMaps_); -1: it keeps the order
  };

  // The moves of every region of one set of cells.
  struct CellsPlan {
    std::int32_t cells = -1;
    std::uint8_t regionBegin[kFree + 1];  // moves of region d: regionBegin[d] .. regionBegin[d + 1]
    PlannedMove moves[24];                // a board has 24 edges
  };

  // The frontier states of the blocks of one set of cells: for each region,
  // the words that hold some, their bits, and how many states they are.
  struct Frontier {
    std::int32_t count[kFree];
    std::int32_t states[kFree];
    std::uint16_t word[kFree][kBlockWords];
    std::uint32_t bits[kFree][kBlockWords];
  };

  // The state of one thread during a level.
  struct alignas(64) ThreadWork {
    // Read by the calling thread for progress.
    std::atomic<std::int64_t> sharedPlacements{0};
    std::atomic<std::int64_t> sharedStates{0};

    CellsPlan plan;
    Frontier frontier;
    // The successors of a dense frontier under a move that changes the
    // order, gathered before they are recorded; zero between moves.
    std::uint32_t successors[kBlockWords] = {};
    // The part of the rank that the cells give, for the cells `rankCells`
    // (RankParts).
    std::int32_t rankCells = -1;
    std::int32_t rankPart[4][64];

    // The ranks of table entries waiting in their blocks, and the value they
    // get: all entries found in one level have the same.
    std::int32_t* entryBlocks = nullptr;
    std::vector<std::int32_t> entryFill;
    std::int8_t entryValue = 0;

    bool frontierLow = false;  // the low bit of the frontier's code
    bool expand = false;       // whether the level expands its frontier
    std::int64_t placements = 0;
    std::int64_t states = 0;
  };

  LevelSearch(std::int8_t* table, TileGroup group, void* work, const PatternBuildSettings& settings)
      : table_(table),
        words_(static_cast<std::uint64_t*>(work)),
        cellsIndex_(K),
        regions_(kFree),
        entries_(EntryLayoutFor(K, settings)) {
    for (int m = 0; m < 8; ++m) weight_[m] = m < K ? DigitWeight(group, group.first + m) : 0;
    blockStart_.resize(std::size_t(cellsIndex_.Count()));
    std::uint32_t start = 0;
    for (std::int32_t c = 0; c < cellsIndex_.Count(); ++c) {
      blockStart_[std::size_t(c)] = start;
      start += std::uint32_t(regions_.RegionCount(~cellsIndex_.Mask(c) & 0xFFFFu) * kBlockWords);
    }
    codeBytes_ = std::size_t(start) * 8;
    for (int parity = 0; parity < 2; ++parity)
      active_[parity] = std::make_unique<std::atomic<std::uint8_t>[]>(blockStart_.size());
    MakeOrderTables();
  }

  std::int32_t CellsCount() const { return cellsIndex_.Count(); }
  // The bytes of the codes, at the start of the work memory.
  std::size_t CodeBytes() const { return codeBytes_; }
  // The states the search expands, one level after the other.
  std::int64_t States() const { return regions_.Count() * kOrders; }

  // The goal placement, tiles first..last on cells first..last in order, its
  // blank region (around cell 0) on the frontier of level 1.
  void Seed(TileGroup group) {
    const unsigned occupied = ((1u << K) - 1) << group.first;
    const unsigned region = regions_.Name(~occupied & 0xFFFFu, 0);
    const std::int32_t cells = cellsIndex_(occupied);
    words_[blockStart_[std::size_t(cells)] + region * kBlockWords] = OpenBits(1, FrontierLow(1));
    active_[FrontierLow(1)][std::size_t(cells)].store(1);
  }

  // Gives a thread its blocks of table entries in the work memory.
  void Attach(ThreadWork& work, int thread) const {
    if (!entries_.shift) return;
    work.entryBlocks = reinterpret_cast<std::int32_t*>(reinterpret_cast<char*>(words_) +
                                                       codeBytes_ + thread * entries_.Bytes());
    work.entryFill.assign(std::size_t(entries_.blocks), 0);
  }

  // Readies a thread for the scan of level `depth`, which expands the
  // frontier (the states at depth - 1) when `expand` is set.
  void StartLevel(ThreadWork& work, int depth, bool expand) const {
    work.entryValue = static_cast<std::int8_t>(depth - 1);
    work.frontierLow = FrontierLow(depth);
    work.expand = expand;
    work.sharedPlacements.store(0);
    work.sharedStates.store(0);
  }

  // Scans the sets of cells [begin, end): writes the entries of their
  // placements first reached at depth - 1 and expands their frontier.
  // `shared`: other threads work on the codes at the same time.
  void ScanRange(std::int32_t begin, std::int32_t end, bool shared, ThreadWork& work) const {
    for (std::int32_t cells = begin; cells < end; ++cells) {
      if (shared)
        ScanCells<true>(cells, work);
      else
        ScanCells<false>(cells, work);
    }
    Publish(work);
  }

  // Applies what the thread still holds at the end of a level.
  void FinishLevel(ThreadWork& work) const {
    if (entries_.shift)
      for (std::int32_t b = 0; b < std::int32_t(work.entryFill.size()); ++b)
        if (work.entryFill[std::size_t(b)]) WriteEntryBlock(work, b);
    Publish(work);
  }

 private:
  static constexpr bool FrontierLow(int depth) { return (depth & 1) != 0; }
  // The codes of open states, `bits` of a word, with the given low bit.
  static constexpr std::uint64_t OpenBits(std::uint32_t bits, bool low) {
    return (std::uint64_t{bits} << 32) | (low ? bits : 0);
  }

  template <bool kShared>
  static std::uint64_t Load(const std::uint64_t* word) {
    if constexpr (kShared) return __atomic_load_n(word, __ATOMIC_RELAXED);
    return *word;
  }

  void Publish(ThreadWork& work) const {
    work.sharedPlacements.fetch_add(work.placements, std::memory_order_relaxed);
    work.sharedStates.fetch_add(work.states, std::memory_order_relaxed);
    work.placements = 0;
    work.states = 0;
  }

  template <bool kShared>
  void ScanCells(std::int32_t cells, ThreadWork& work) const {
    // Only cells that got new states in the last level have a frontier.
    std::atomic<std::uint8_t>& active = active_[work.frontierLow][std::size_t(cells)];
    if (!active.load(std::memory_order_relaxed)) return;
    active.store(0, std::memory_order_relaxed);
    const unsigned occupied = cellsIndex_.Mask(cells);
    const int regions = regions_.RegionCount(~occupied & 0xFFFFu);
    std::uint64_t* const block = words_ + blockStart_[std::size_t(cells)];
    Frontier& f = work.frontier;
    const bool low = work.frontierLow;
    for (int d = 0; d < regions; ++d) f.count[d] = f.states[d] = 0;

    // Step 1. Gather the frontier of every region, word by word, and close
    // it: only this thread changes those codes, while others may add new
    // codes to unseen states meanwhile.
    for (std::int32_t w = 0; w < kBlockWords; ++w) {
      std::uint32_t frontierAny = 0, closedAny = 0;
      for (int d = 0; d < regions; ++d) {
        std::uint64_t* word = block + d * kBlockWords + w;
        const std::uint64_t v = Load<kShared>(word);
        const auto high = static_cast<std::uint32_t>(v >> 32);
        const auto lowBits = static_cast<std::uint32_t>(v);
        closedAny |= lowBits & ~high;
        const std::uint32_t frontier = high & (low ? lowBits : ~lowBits);
        if (!frontier) continue;
        frontierAny |= frontier;
        f.word[d][f.count[d]] = static_cast<std::uint16_t>(w);
        f.bits[d][f.count[d]++] = frontier;
        f.states[d] += std::popcount(frontier);
        if (!work.expand) continue;
        const std::uint64_t close = OpenBits(frontier, !low);
        if constexpr (kShared)
          __atomic_fetch_xor(word, close, __ATOMIC_RELAXED);
        else
          *word = v ^ close;
      }
      // Step 2. A placement with a frontier state and no expanded one was
      // first reached at the previous depth.
      if (const std::uint32_t first = frontierAny & ~closedAny) {
        work.placements += std::popcount(first);
        if (work.rankCells != cells) RankParts(cells, work);
        for (std::uint32_t b = first; b; b &= b - 1)
          SetEntry(RankOf(w * 32 + std::countr_zero(b), work), work);
      }
    }
    if (!work.expand) return;

    // Step 3. Expand each region's frontier by its moves, one move at a
    // time.
    CellsPlan& plan = work.plan;
    for (int d = 0; d < regions; ++d) {
      if (!f.count[d]) continue;
      if (plan.cells != cells) Plan(cells, plan);
      for (int i = plan.regionBegin[d]; i < plan.regionBegin[d + 1]; ++i) {
        const PlannedMove move = plan.moves[i];
        std::uint64_t* const destination = words_ + move.destination;
        const bool found =
            move.orderMap < 0
                ? ExpandKeepingOrder<kShared>(f, d, destination, work)
                : ExpandChangingOrder<kShared>(f, d, destination,
                                               orderMaps_.data() + move.orderMap * kOrders, work);
        if (found) active_[!work.frontierLow][move.cells].store(1, std::memory_order_relaxed);
      }
    }
  }

  // Marks the states of `bits` in `word` new where they are unseen; returns
  // how many were.
  template <bool kShared>
  static int RecordWord(std::uint64_t* word, std::uint32_t bits, bool newLow) {
    const std::uint64_t v = Load<kShared>(word);
    const std::uint32_t unseen = bits & ~static_cast<std::uint32_t>(v | v >> 32);
    if (!unseen) return 0;
    if constexpr (kShared) {
      const std::uint64_t old = __atomic_fetch_or(word, OpenBits(unseen, newLow), __ATOMIC_RELAXED);
      // Another thread may have been first.
      return std::popcount(unseen & ~static_cast<std::uint32_t>(old | old >> 32));
    } else {
      *word = v | OpenBits(unseen, newLow);
      return std::popcount(unseen);
    }
  }

  // Records the successors of region d's frontier in the block at
  // `destination` for a move that keeps the order: a word of states at a
  // time. Returns whether any was new.
  template <bool kShared>
  bool ExpandKeepingOrder(const Frontier& f, int d, std::uint64_t* destination,
                          ThreadWork& work) const {
    const bool newLow = !work.frontierLow;
    std::int64_t states = 0;
    for (std::int32_t i = 0; i < f.count[d]; ++i)
      states += RecordWord<kShared>(destination + f.word[d][i], f.bits[d][i], newLow);
    work.states += states;
    return states != 0;
  }

  // The same for a move that changes the order by `map`. A sparse frontier
  // is recorded a state at a time; the successors of a dense one are first
  // gathered into words, which are then recorded a word at a time.
  template <bool kShared>
  bool ExpandChangingOrder(const Frontier& f, int d, std::uint64_t* destination,
                           const std::uint16_t* map, ThreadWork& work) const {
    const bool newLow = !work.frontierLow;
    const bool dense = f.states[d] >= kOrders / 32;
    std::uint32_t* const successors = work.successors;
    std::int64_t states = 0;
    for (std::int32_t i = 0; i < f.count[d]; ++i) {
      const std::uint16_t* const orders = map + f.word[d][i] * 32;
      for (std::uint32_t b = f.bits[d][i]; b; b &= b - 1) {
        const std::uint32_t order = orders[std::countr_zero(b)];
        if (dense)
          successors[order / 32] |= 1u << (order % 32);
        else
          states += RecordWord<kShared>(destination + order / 32, 1u << (order % 32), newLow);
      }
    }
    if (dense) {
      for (std::int32_t w = 0; w < kBlockWords; ++w) {
        if (!successors[w]) continue;
        states += RecordWord<kShared>(destination + w, successors[w], newLow);
        successors[w] = 0;
      }
    }
    work.states += states;
    return states != 0;
  }

  void SetEntry(std::int32_t rank, ThreadWork& work) const {
    if (entries_.shift) {
      const std::int32_t b = rank >> entries_.shift;
      std::int32_t& fill = work.entryFill[std::size_t(b)];
      work.entryBlocks[std::size_t(b) * std::size_t(entries_.capacity) + std::size_t(fill)] = rank;
      if (++fill == entries_.capacity) WriteEntryBlock(work, b);
    } else {
      table_[rank] = work.entryValue;
    }
  }

  [[gnu::noinline]] void WriteEntryBlock(ThreadWork& work, std::int32_t b) const {
    const std::int32_t* ranks = work.entryBlocks + std::size_t(b) * std::size_t(entries_.capacity);
    const std::int32_t count = work.entryFill[std::size_t(b)];
    for (std::int32_t i = 0; i < count; ++i) table_[ranks[i]] = work.entryValue;
    work.entryFill[std::size_t(b)] = 0;
  }

  // The positions of the tiles among the occupied cells, from an order.
  static void DecodeOrder(std::int32_t order, int (&position)[K]) {
    unsigned digit[K];
#pragma GCC unroll 8
    for (int m = K - 1; m >= 0; --m) {
      digit[m] = static_cast<unsigned>(order % (K - m));
      order /= K - m;
    }
    unsigned used = 0;
#pragma GCC unroll 8
    for (int m = 0; m < K; ++m) {
      const unsigned bit = NthSetBit(~used & ((1u << K) - 1), digit[m]);
      if (bit == 0) __builtin_unreachable();  // digit[m] < K - m free cells
      used |= bit;
      position[m] = std::countr_zero(bit);
    }
  }

  // The order of the tiles at the given positions.
  static std::int32_t EncodeOrder(const int (&position)[K]) {
    std::int32_t order = 0;
    for (int m = 0; m < K; ++m) {
      int digit = position[m];
      for (int lower = 0; lower < m; ++lower) digit -= position[lower] < position[m];
      order = order * (K - m) + digit;
    }
    return order;
  }

  // The rank (the table's order) of a placement. The digit of tile m in the
  // rank is the digit of its position in the order plus the free cells below
  // its cell (the cells keep the order of the positions): so the rank is the
  // sum over the positions of the weight of the tile there times the cell
  // there, which the cells give, and a part of the order's own
  // (rankOrderPart_). The tiles at positions 2i and 2i + 1 are byte i of
  // rankTilePairs_, so that the cells' part is four look-ups in rankPart
  // (RankParts).
  std::int32_t RankOf(std::int32_t order, const ThreadWork& work) const {
    const std::uint32_t pairs = rankTilePairs_[std::size_t(order)];
    std::int32_t rank = rankOrderPart_[std::size_t(order)];
#pragma GCC unroll 4
    for (int i = 0; i < (K + 1) / 2; ++i) rank += work.rankPart[i][(pairs >> (8 * i)) & 63];
    return rank;
  }

  // The cells' part of the rank for the cells numbered `cells`: for each
  // pair of positions and the tiles on them, weight times cell summed.
  void RankParts(std::int32_t cells, ThreadWork& work) const {
    work.rankCells = cells;
    int cellAt[8] = {};
    int p = 0;
    for (unsigned c = cellsIndex_.Mask(cells); c; c &= c - 1) cellAt[p++] = std::countr_zero(c);
    for (int i = 0; i < (K + 1) / 2; ++i)
      for (int t0 = 0; t0 < 8; ++t0)
        for (int t1 = 0; t1 < 8; ++t1)
          work.rankPart[i][t0 * 8 + t1] =
              weight_[t0] * cellAt[2 * i] + weight_[t1] * cellAt[2 * i + 1];
  }

  // The tables of the orders: the order maps, and the order's part of the
  // rank and its tiles at pairs of positions (RankOf). The order map of the
  // tile at position a moving to position b (the tiles between shift by one
  // the other way) holds at (a * K + b) * K! the order after the move of
  // every order before it.
  void MakeOrderTables() {
    orderMaps_.resize(std::size_t(K) * K * std::size_t(kOrders));
    rankTilePairs_.resize(std::size_t(kOrders));
    rankOrderPart_.resize(std::size_t(kOrders));
    for (std::int32_t order = 0; order < kOrders; ++order) {
      int before[K];
      DecodeOrder(order, before);
      int tileAt[8] = {};
      std::int32_t part = 0;
      for (int m = 0; m < K; ++m) {
        tileAt[before[m]] = m;
        // The digit less the position: the lower tiles at lower positions.
        for (int lower = 0; lower < m; ++lower) part -= weight_[m] * (before[lower] < before[m]);
      }
      rankOrderPart_[std::size_t(order)] = part;
      std::uint32_t pairs = 0;
      for (int i = 0; i < (K + 1) / 2; ++i)
        pairs |= std::uint32_t(tileAt[2 * i] * 8 + tileAt[2 * i + 1]) << (8 * i);
      rankTilePairs_[std::size_t(order)] = pairs;
      for (int a = 0; a < K; ++a) {
        for (int b = 0; b < K; ++b) {
          if (a == b) continue;
          int after[K];
          for (int m = 0; m < K; ++m) {
            const int q = before[m];
            after[m] = q == a                     ? b
                       : a < b && a < q && q <= b ? q - 1
                       : b < a && b <= q && q < a ? q + 1
                                                  : q;
          }
          orderMaps_[std::size_t(a * K + b) * std::size_t(kOrders) + std::size_t(order)] =
              static_cast<std::uint16_t>(EncodeOrder(after));
        }
      }
    }
  }

  // Lists the moves of every region of the placements on the cells numbered
  // `cells`.
  void Plan(std::int32_t cells, CellsPlan& plan) const {
    plan.cells = cells;
    const unsigned occupied = cellsIndex_.Mask(cells), free = ~occupied & 0xFFFFu;
    const int regions = regions_.RegionCount(free);
    int count = 0;
    for (int d = 0; d < regions; ++d) {
      plan.regionBegin[d] = static_cast<std::uint8_t>(count);
      for (unsigned r = regions_.Cells(free, static_cast<unsigned>(d)); r; r &= r - 1) {
        const int j = std::countr_zero(r);
        for (int dir = 0; dir < 4; ++dir) {
          const int n = NeighbourTable[j][dir];
          if (n < 0 || !(occupied & (1u << n))) continue;
          // The tile on cell n slides to cell j; the blank's region is then n's.
          const unsigned after = occupied ^ (1u << j) ^ (1u << n);
          PlannedMove& move = plan.moves[count++];
          move.destination = blockStart_[std::size_t(cellsIndex_(after))] +
                             regions_.Name(~after & 0xFFFFu, n) * std::uint32_t(kBlockWords);
          move.cells = static_cast<std::uint16_t>(cellsIndex_(after));
          const int a = std::popcount(occupied & ((1u << n) - 1));
          const int b = std::popcount(after & ((1u << j) - 1));
          move.orderMap = static_cast<std::int16_t>(a == b ? -1 : a * K + b);
        }
      }
    }
    plan.regionBegin[regions] = static_cast<std::uint8_t>(count);
  }

  std::int8_t* table_;
  std::uint64_t* words_;
  MaskIndex cellsIndex_;
  RegionNames regions_;
  EntryLayout entries_;
  std::int32_t weight_[8];  // digit weight of each tile in the rank
  std::vector<std::uint32_t> blockStart_;
  std::size_t codeBytes_;
  std::vector<std::uint16_t> orderMaps_;
  std::vector<std::uint32_t> rankTilePairs_;
  std::vector<std::int32_t> rankOrderPart_;
  // Whether a set of cells has frontier states, for the levels whose
  // frontier has the low bit 0 and 1.
  std::unique_ptr<std::atomic<std::uint8_t>[]> active_[2];
};

// Runs body(begin, end, thread) over [0, size) in chunks of `chunk` on
// `threads` threads, then finish(thread) on each; the calling thread (thread
// 0) pumps events and reports progress(share of the chunks taken) between its
// chunks. The abort flag, when set, ends the run at the next chunk of every
// thread; returns false then.
template <class Body, class Finish, class Progress>
bool ForEachChunk(std::int32_t size, std::int32_t chunk, int threads, const BuildContext& context,
                  Body&& body, Finish&& finish, Progress&& progress) {
  using Clock = std::chrono::steady_clock;
  constexpr auto kPumpInterval = std::chrono::milliseconds(25);
  constexpr auto kProgressInterval = std::chrono::milliseconds(200);
  std::atomic<std::int32_t> next{0};
  std::atomic<bool> stopped{false};
  auto work = [&](int thread) {
    const bool caller = thread == 0;
    auto lastPump = Clock::now();
    auto lastProgress = lastPump;
    for (;;) {
      if (context.abort && context.abort->load(std::memory_order_relaxed)) {
        stopped.store(true, std::memory_order_relaxed);
        break;
      }
      const std::int32_t begin = next.fetch_add(chunk, std::memory_order_relaxed);
      if (begin >= size) break;
      body(begin, std::min(size, begin + chunk), thread);
      if (!caller) continue;
      const auto now = Clock::now();
      if (now - lastPump >= kPumpInterval) {
        context.events.Pump();
        lastPump = Clock::now();
      }
      if (now - lastProgress >= kProgressInterval) {
        progress(std::min(1.0, double(begin) / double(size)));
        lastProgress = now;
      }
    }
    finish(thread);
  };
  std::vector<std::thread> helpers;
  for (int t = 1; t < threads; ++t) {
    try {
      helpers.emplace_back(work, t);
    } catch (const std::system_error&) {
      break;  // the threads started take over the work
    }
  }
  work(0);
  for (std::thread& h : helpers) h.join();
  return !stopped.load();
}

template <int K>
bool Build(std::int8_t* table, TileGroup group, void* memory, const BuildContext& context) {
  LevelSearch<K> search(table, group, memory, context.settings);
  using ThreadWork = typename LevelSearch<K>::ThreadWork;
  const std::int32_t size = GroupTableSize(K);
  // Small tables are not worth a second thread.
  const int threads = size > (std::int32_t{1} << 16) ? BuildThreads(context.settings) : 1;
  std::vector<std::unique_ptr<ThreadWork>> work;
  for (int t = 0; t < threads; ++t) {
    work.push_back(std::make_unique<ThreadWork>());
    search.Attach(*work.back(), t);
  }
  search.Seed(group);

  auto sum = [&](std::atomic<std::int64_t> ThreadWork::*member) {
    std::int64_t total = 0;
    for (auto& w : work) total += ((*w).*member).load(std::memory_order_relaxed);
    return total;
  };
  // Progress is the share of the work done. Most of a level's time goes
  // into the states it finds (the levels differ by orders of magnitude);
  // the rest into its scan of the codes, which costs about a state for 35
  // bytes of codes (measured on the 8-tile table; the first levels scan
  // little, but touch the work memory for the first time). Every state is
  // found once: the whole work is the states and a scan per level (the
  // group's largest entry, and the last one).
  const int largest = LargestTableEntry(group);
  constexpr double kScanCost = 1.0 / 35;
  const double scan = kScanCost * double(search.CodeBytes());
  const double totalWork = double(search.States()) + scan * double(largest + 1);
  double workDone = 0;
  auto progress = [&](double withinLevel) {
    const double found = double(sum(&ThreadWork::sharedStates));
    context.Progress(std::min(1.0, (workDone + found + withinLevel * scan) / totalWork));
  };
  // A chunk of sets of cells holds about 2^17 placements.
  const auto chunk = std::max<std::int32_t>(1, (std::int32_t{1} << 17) / LevelSearch<K>::kOrders);
  // Entry 0 is held back until the table is complete, so that a half-built
  // table never tests as present.
  std::int8_t firstEntry = 0;
  std::int64_t reached = 0;
  bool ok = true;
  for (int depth = 1;; ++depth) {
    // The scan of level `depth` writes the entries of depth - 1; no
    // placement lies deeper than the largest entry.
    const bool expand = depth - 1 < largest;
    for (auto& w : work) search.StartLevel(*w, depth, expand);
    if (!ForEachChunk(
            search.CellsCount(), chunk, threads, context,
            [&](std::int32_t begin, std::int32_t end, int t) {
              search.ScanRange(begin, end, threads > 1, *work[std::size_t(t)]);
            },
            [&](int t) { search.FinishLevel(*work[std::size_t(t)]); }, progress))
      return false;
    const std::int64_t states = sum(&ThreadWork::sharedStates);
    workDone += double(states) + scan;
    if (table[0] != 0) {
      firstEntry = table[0];
      table[0] = 0;
    }
    const std::int64_t found = sum(&ThreadWork::sharedPlacements);
    if (depth > 1)
      context.events.Note({.kind = LogKind::kBuildLevel, .number = depth - 1, .count = found});
    reached += found;
    if (reached >= size) break;
    // A level that finds no state, or placements past the largest entry,
    // would mean the moves or the regions are wrong.
    if (!expand || states == 0) {
      ok = false;
      break;
    }
  }
  if (ok) {
    Board goal{};
    for (int t = group.first; t <= group.last; ++t) goal[t] = static_cast<std::int8_t>(t);
    const std::int32_t goalRank = RankGroup(goal, group.first, group.last);
    if (table[0] == 0) table[0] = firstEntry;
    ok = reached == size && table[0] != 0 && table[goalRank] == 0;
  }
  if (context.settings.failCheck) ok = false;
  if (ok) context.Progress(1.0);
  return ok;
}

bool BuildAnySize(std::int8_t* table, TileGroup group, void* work, const BuildContext& context) {
  switch (group.Size()) {
    case 1: return Build<1>(table, group, work, context);
    case 2: return Build<2>(table, group, work, context);
    case 3: return Build<3>(table, group, work, context);
    case 4: return Build<4>(table, group, work, context);
    case 5: return Build<5>(table, group, work, context);
    case 6: return Build<6>(table, group, work, context);
    case 7: return Build<7>(table, group, work, context);
    case 8: return Build<8>(table, group, work, context);
  }
  return false;
}

}  // namespace

}  // namespace tessarion
