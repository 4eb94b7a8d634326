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
// Every placement has one word with a two-bit code per free cell. Only the
// code of a region's lowest cell is used; it says whether that region is
// unseen (00), expanded (01), on the frontier of this level, or new at this
// level. The two open codes, 10 and 11, swap meanings from level to level, so
// the new states of one level are the frontier of the next without a pass
// over the array. Low code bits sit in the lower half of the word, high bits
// in the upper half.
#pragma once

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

// Eight bytes of the word array read or changed at once; all changes are
// aligned atomic operations.
using WordGroup [[gnu::may_alias]] = std::uint64_t;

// Eight lanes of 32-bit integers, one per tile of the group.
using Lanes [[gnu::vector_size(32)]] = std::int32_t;

inline std::int32_t LaneSum(Lanes v) {
  std::int32_t sum = 0;
  for (int i = 0; i < 8; ++i) sum += v[i];
  return sum;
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

// The work memory starts with the words, in whole cache lines (the scan reads
// a line at a time); for 7 and 8 tiles each thread's blocks of table entries
// follow.
std::size_t WordBytes(int k) {
  const std::size_t wordSize = k == 8 ? 2 : 4;
  return (std::size_t(GroupTableSize(k)) * wordSize + 63) / 64 * 64;
}

// The entries of a large table are found in an order far from the rank's, and
// a write to a random place of a large table waits for the page tables. So
// they are gathered in blocks, one per stretch of 2^19 ranks (512 KB), and a
// full block is written in one go, to one stretch.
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
  layout.capacity = testShift ? 16 : 2048;
  layout.blocks = (GroupTableSize(k) >> layout.shift) + 1;
  return layout;
}

// A successor state: a placement and the two bits of its region's code.
struct Successor {
  std::int32_t index;
  std::uint32_t code;
};

// The search for a group of K tiles.
//
// The work array holds the placements by their cells and the order of the
// tiles on them, not by rank: index = cells * K! + order, where `cells`
// numbers the set of occupied cells (MaskIndex) and `order` the positions of
// the tiles among them, numbered as a rank is (the digit of a tile is its
// position among the positions the lower-labelled tiles leave). Placements
// on the same cells share their regions and their moves, so one list of moves
// serves them all; and a move that passes no other tile keeps the order, so
// its successor lies at the same order in another set's block. The table
// entries are written in rank order all the same.
template <int K>
class LevelSearch {
 public:
  using Word = std::conditional_t<K == 8, std::uint16_t, std::uint32_t>;
  static constexpr int kFree = 16 - K;
  static constexpr int kHalf = static_cast<int>(sizeof(Word)) * 4;
  static constexpr unsigned kCodeMask = (1u << kFree) - 1;
  static_assert(kFree <= kHalf);
  static constexpr int kWordsPerLine = 64 / sizeof(Word);
  static constexpr int kWordsPerGroup = 8 / sizeof(Word);
  // kCodeMask in every word of eight bytes.
  static constexpr std::uint64_t kGroupCodeMask =
      kCodeMask * (sizeof(Word) == 2 ? 0x0001000100010001ull : 0x0000000100000001ull);
  static constexpr std::int32_t kOrders = static_cast<std::int32_t>(FallingFactorial(K, K));

  // A move of the placements on one set of cells: the tile on cell n goes to
  // the free cell j.
  struct PlannedMove {
    std::int32_t destination;    // index of order 0 on the cells after the move
    std::uint32_t code;          // both bits of the code of the blank's region after the move
    std::uint8_t from;           // position of the moving tile among the tiles
    std::int8_t passLo, passHi;  // positions passed: passLo < position < passHi
    bool passes;                 // whether the move passes other tiles
  };

  // The moves of every region of one set of cells.
  struct CellsPlan {
    std::int32_t cells = -1;
    std::uint8_t regionBegin[17];  // moves of region f: regionBegin[f] .. regionBegin[f + 1]
    PlannedMove moves[24];         // a board has 24 edges
  };

  // The state of one thread during a level.
  struct alignas(64) ThreadWork {
    // Read by the calling thread for progress.
    std::atomic<std::int64_t> sharedPlacements{0};
    std::atomic<std::int64_t> sharedStates{0};

    // Successors in two batches: the words of one batch are prefetched while
    // the other fills, and updated when it is full. A placement has at most
    // 24 moves, so a batch never passes kBatch + 32 entries.
    static constexpr int kBatch = 64;
    Successor batch[2][kBatch + 32];
    Successor* next = batch[0];  // where the batch being filled goes on
    int waiting = 0;             // successors in the other batch
    int current = 0;             // the batch being filled
    int Filled() const { return static_cast<int>(next - batch[current]); }

    CellsPlan plan;

    // The ranks of table entries waiting in their blocks, and the value they
    // get: all entries found in one level have the same.
    std::int32_t* entryBlocks = nullptr;
    std::vector<std::int32_t> entryFill;
    std::int8_t entryValue = 0;

    unsigned newMask = 0;  // the bits of a code that mark it new
    std::int64_t placements = 0;
    std::int64_t states = 0;
    bool fault = false;
  };

  LevelSearch(std::int8_t* table, TileGroup group, void* work, const PatternBuildSettings& settings)
      : table_(table),
        words_(static_cast<Word*>(work)),
        size_(GroupTableSize(K)),
        cellsIndex_(K),
        regions_(kFree),
        entries_(EntryLayoutFor(K, settings)) {
    for (int m = 0; m < 8; ++m) {
      weight_[m] = m < K ? DigitWeight(group, group.first + m) : 0;
      orderWeight_[m] =
          m < K ? static_cast<std::int32_t>(FallingFactorial(K - 1 - m, K - 1 - m)) : 0;
      tileIndex_[m] = m;
    }
  }

  std::int32_t Size() const { return size_; }
  // The states the search expands, one level after the other.
  std::int64_t States() const { return regions_.Count() * kOrders; }

  // The goal placement, tiles first..last on cells first..last in order, its
  // blank region (around cell 0) on the frontier of level 1.
  void Seed(TileGroup group) {
    const unsigned occupied = ((1u << K) - 1) << group.first;
    words_[std::size_t(cellsIndex_(occupied)) * kOrders] =
        static_cast<Word>(OpenBits(regions_.Name(~occupied & 0xFFFFu, 0), FrontierLow(1)));
  }

  // Gives a thread its blocks of table entries in the work memory.
  void Attach(ThreadWork& work, int thread) const {
    if (!entries_.shift) return;
    work.entryBlocks = reinterpret_cast<std::int32_t*>(reinterpret_cast<char*>(words_) +
                                                       WordBytes(K) + thread * entries_.Bytes());
    work.entryFill.assign(std::size_t(entries_.blocks), 0);
  }

  void StartLevel(ThreadWork& work, int depth) const {
    work.entryValue = static_cast<std::int8_t>(depth - 1);
    // New codes have the low bit set when the frontier's is clear.
    work.newMask = FrontierLow(depth) ? ~kCodeMask : ~0u;
    work.sharedPlacements.store(0);
    work.sharedStates.store(0);
  }

  // Expands the frontier states of placements [begin, end) for level `depth`
  // and writes the entries of the placements first reached at depth - 1.
  // `begin` and `end` are multiples of a cache line's words.
  void ExpandRange(std::int32_t begin, std::int32_t end, int depth, ThreadWork& work) const {
    const unsigned frontierLow = FrontierLow(depth);
    for (std::int32_t line = begin; line < end; line += kWordsPerLine) {
      // Step 1. Find the frontier codes of a cache line of placements, eight
      // bytes at a time, and skip the line when it has none.
      auto* group = reinterpret_cast<WordGroup*>(words_ + line);
      std::uint64_t codes[8], frontier[8];
      std::uint64_t any = 0;
      for (int g = 0; g < 8; ++g) {
        codes[g] = __atomic_load_n(group + g, __ATOMIC_RELAXED);
        frontier[g] = (codes[g] >> kHalf) & (frontierLow ? codes[g] : ~codes[g]) & kGroupCodeMask;
        any |= frontier[g];
      }
      if (!any) continue;

      // Step 2. Close the frontier codes, eight bytes at a time: only this
      // thread changes them, while others may add new codes to unseen regions
      // meanwhile. Then expand the frontier regions of each placement.
      for (int g = 0; g < 8; ++g) {
        if (!frontier[g]) continue;
        __atomic_fetch_xor(group + g, (frontier[g] << kHalf) | (frontierLow ? 0 : frontier[g]),
                           __ATOMIC_RELAXED);
        const std::uint64_t closed = codes[g] & ~(codes[g] >> kHalf) & kGroupCodeMask;
        for (int i = 0; i < kWordsPerGroup; ++i) {
          const int shift = i * 8 * static_cast<int>(sizeof(Word));
          const auto mine = static_cast<unsigned>(frontier[g] >> shift) & kCodeMask;
          if (!mine) continue;
          const std::int32_t p = line + g * kWordsPerGroup + i;
          // No expanded region yet: the placement was first reached last level.
          if (!((closed >> shift) & kCodeMask)) SetEntry(RankOf(p), work);
          ExpandPlacement(p, mine, work);
          if (work.Filled() >= ThreadWork::kBatch) {
            SwapBatches(work);
            if (work.states >= 4096) Publish(work);
          }
        }
      }
    }
  }

  // Applies what the thread still holds at the end of a level.
  void FinishLevel(ThreadWork& work) const {
    SwapBatches(work);
    SwapBatches(work);
    FlushEntries(work);
    Publish(work);
  }

  // After the last level: writes the entries of the placements first reached
  // at `depth` and checks that every placement was reached.
  void FinishRange(std::int32_t begin, std::int32_t end, int depth, ThreadWork& work) const {
    work.entryValue = static_cast<std::int8_t>(depth);
    for (std::int32_t p = begin; p < end; ++p) {
      const Word w = words_[p];
      const unsigned low = w & kCodeMask;
      const unsigned high = (w >> kHalf) & kCodeMask;
      work.fault |= w == 0;
      if (!(low & ~high)) SetEntry(RankOf(p), work);
    }
  }

  // Writes the table entries a thread still holds.
  void FlushEntries(ThreadWork& work) const {
    if (entries_.shift)
      for (std::int32_t b = 0; b < std::int32_t(work.entryFill.size()); ++b)
        if (work.entryFill[std::size_t(b)]) WriteEntryBlock(work, b);
  }

 private:
  static constexpr unsigned FrontierLow(int depth) { return static_cast<unsigned>(depth) & 1u; }
  static constexpr unsigned OpenBits(unsigned ordinal, unsigned lowBit) {
    return (1u << (ordinal + kHalf)) | (lowBit << ordinal);
  }

  void Publish(ThreadWork& work) const {
    work.sharedPlacements.fetch_add(work.placements, std::memory_order_relaxed);
    work.sharedStates.fetch_add(work.states, std::memory_order_relaxed);
    work.placements = 0;
    work.states = 0;
  }

  // Marks a region of placement `index` new unless it has been seen; `code`
  // has both bits of the region's code set. Like the scan of ExpandRange,
  // this works on the aligned eight bytes that hold the word: every
  // concurrent access to the words is an atomic operation of that one width,
  // as the C++ memory model asks (operations of several widths on the same
  // bytes happen to work on x86, but are outside it).
  void Record(std::int32_t index, unsigned code, ThreadWork& work) const {
    auto* group = reinterpret_cast<WordGroup*>(words_ + (index & ~(kWordsPerGroup - 1)));
    const int shift = (index & (kWordsPerGroup - 1)) * 8 * static_cast<int>(sizeof(Word));
    if ((__atomic_load_n(group, __ATOMIC_RELAXED) >> shift) & code) return;
    const std::uint64_t set = std::uint64_t{static_cast<Word>(code & work.newMask)} << shift;
    const auto old = static_cast<Word>(__atomic_fetch_or(group, set, __ATOMIC_RELAXED) >> shift);
    if (old & code) return;  // another thread was first
    ++work.states;
    if (old == 0) ++work.placements;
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

  // Updates the words of the waiting batch and starts filling it anew.
  void SwapBatches(ThreadWork& work) const {
    const Successor* done = work.batch[work.current ^ 1];
    for (int i = 0; i < work.waiting; ++i) Record(done[i].index, done[i].code, work);
    work.waiting = work.Filled();
    work.current ^= 1;
    work.next = work.batch[work.current];
  }

  // The positions of the tiles among the occupied cells, from an order.
  struct Order {
    Lanes position;         // of each tile; far out of range past the group
    std::int8_t tileAt[8];  // the tile at each position
  };

  static void DecodeOrder(std::int32_t order, Order& o) {
    unsigned digit[K];
#pragma GCC unroll 8
    for (int m = K - 1; m >= 0; --m) {
      digit[m] = static_cast<unsigned>(order % (K - m));
      order /= K - m;
    }
    o.position = Lanes{} + 64;
    unsigned used = 0;
#pragma GCC unroll 8
    for (int m = 0; m < K; ++m) {
      const unsigned bit = NthSetBit(~used & ((1u << K) - 1), digit[m]);
      if (bit == 0) __builtin_unreachable();  // digit[m] < K - m free cells
      used |= bit;
      o.position[m] = std::countr_zero(bit);
      o.tileAt[std::countr_zero(bit)] = static_cast<std::int8_t>(m);
    }
  }

  // The rank (the table's order) of the placement at `index`.
  std::int32_t RankOf(std::int32_t index) const {
    const unsigned occupied = cellsIndex_.Mask(index / kOrders);
    Order o;
    DecodeOrder(index % kOrders, o);
    std::int32_t rank = 0;
    unsigned lower = 0;
#pragma GCC unroll 8
    for (int m = 0; m < K; ++m) {
      const unsigned bit = NthSetBit(occupied, static_cast<unsigned>(o.position[m]));
      rank += (std::countr_zero(bit) - std::popcount(lower & (bit - 1))) * weight_[m];
      lower |= bit;
    }
    return rank;
  }

  // Lists the moves of every region of the placements on the cells numbered
  // `cells`.
  void Plan(std::int32_t cells, CellsPlan& plan) const {
    plan.cells = cells;
    const unsigned occupied = cellsIndex_.Mask(cells), free = ~occupied & 0xFFFFu;
    int count = 0;
    for (unsigned name = 0; name < 16; ++name) {
      plan.regionBegin[name] = static_cast<std::uint8_t>(count);
      const unsigned region = name < kFree ? regions_.Cells(free, name) : 0;
      for (unsigned r = region; r; r &= r - 1) {
        const int j = std::countr_zero(r);
        for (int d = 0; d < 4; ++d) {
          const int n = NeighbourTable[j][d];
          if (n < 0 || !(occupied & (1u << n))) continue;
          const unsigned after = occupied ^ (1u << j) ^ (1u << n);
          PlannedMove& move = plan.moves[count++];
          move.destination = cellsIndex_(after) * kOrders;
          move.code = OpenBits(regions_.Name(~after & 0xFFFFu, n), 1);
          const int a = std::popcount(occupied & ((1u << n) - 1));
          const int b = std::popcount(after & ((1u << j) - 1));
          move.from = static_cast<std::uint8_t>(a);
          move.passes = a != b;
          // Positions passed: a < p <= b going up, b <= p < a going down.
          move.passLo = static_cast<std::int8_t>(a < b ? a : b - 1);
          move.passHi = static_cast<std::int8_t>(a < b ? b + 1 : a);
        }
      }
    }
    plan.regionBegin[16] = static_cast<std::uint8_t>(count);
  }

  // Change of the order when the tile at position `from` passes the tiles at
  // positions passLo < p < passHi: its digit changes by the higher-labelled
  // tiles passed, each lower-labelled tile passed changes its own by one the
  // other way.
  std::int32_t OrderChange(const Order& o, const PlannedMove& move) const {
    const int m = o.tileAt[move.from];
    const Lanes passed =
        (o.position > Lanes{} + move.passLo) & (o.position < Lanes{} + move.passHi);
    const Lanes change =
        ((tileIndex_ > m) & (Lanes{} + orderWeight_[m])) | ((tileIndex_ < m) & -orderWeight_);
    const std::int32_t delta = LaneSum(passed & change);
    return move.passLo < move.from ? -delta : delta;
  }

  void ExpandPlacement(std::int32_t p, unsigned frontier, ThreadWork& work) const {
    const std::int32_t cells = p / kOrders, order = p % kOrders;
    CellsPlan& plan = work.plan;
    if (plan.cells != cells) Plan(cells, plan);
    Order o;
    bool decoded = false;
    Successor* out = work.next;
    for (unsigned f = frontier; f; f &= f - 1) {
      const int name = std::countr_zero(f);
      const PlannedMove* move = plan.moves + plan.regionBegin[name];
      const PlannedMove* const end = plan.moves + plan.regionBegin[name + 1];
      for (; move != end; ++move) {
        std::int32_t q = move->destination + order;
        if (move->passes) {
          if (!decoded) {
            DecodeOrder(order, o);
            decoded = true;
          }
          q += OrderChange(o, *move);
        }
        *out++ = Successor{q, move->code};
        __builtin_prefetch(&words_[q], 1, 1);
      }
    }
    work.next = out;
  }

  std::int8_t* table_;
  Word* words_;
  std::int32_t size_;
  MaskIndex cellsIndex_;
  RegionNames regions_;
  EntryLayout entries_;
  Lanes weight_;       // digit weight of each tile in the rank, 0 past the group
  Lanes orderWeight_;  // digit weight of each tile in the order, 0 past the group
  Lanes tileIndex_;    // 0, 1, ..., 7
};

// Runs body(begin, end, thread) over [0, size) in chunks on `threads`
// threads, then finish(thread) on each; the calling thread (thread 0) pumps
// events and reports progress(share of the chunks taken) between its chunks.
// The abort flag, when set, ends the run at the next chunk of every thread;
// returns false then.
template <class Body, class Finish, class Progress>
bool ForEachChunk(std::int32_t size, int threads, const BuildContext& context, Body&& body,
                  Finish&& finish, Progress&& progress) {
  constexpr std::int32_t kChunk = 8192;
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
      const std::int32_t begin = next.fetch_add(kChunk, std::memory_order_relaxed);
      if (begin >= size) break;
      body(begin, std::min(size, begin + kChunk), thread);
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
  const std::int32_t size = search.Size();
  // Small tables are not worth a second thread.
  const int threads = size > (std::int32_t{1} << 16) ? BuildThreads(context.settings) : 1;
  std::vector<std::unique_ptr<ThreadWork>> work;
  for (int t = 0; t < threads; ++t) {
    work.push_back(std::make_unique<ThreadWork>());
    search.Attach(*work.back(), t);
  }

  Board goal{};
  for (int t = group.first; t <= group.last; ++t) goal[t] = static_cast<std::int8_t>(t);
  const std::int32_t goalRank = RankGroup(goal, group.first, group.last);
  search.Seed(group);

  std::int64_t reached = 1;
  int depth = 0;
  auto sum = [&](std::atomic<std::int64_t> ThreadWork::*member) {
    std::int64_t total = 0;
    for (auto& w : work) total += ((*w).*member).load(std::memory_order_relaxed);
    return total;
  };
  // Progress is the share of the work done. Most of a level's time goes
  // into the states it finds (the levels differ by orders of magnitude);
  // the rest into its scan of every placement's word, which costs about a
  // 320th of a state a byte of the word, and the first level touches the
  // work memory for the first time, about four scans more (measured on the
  // 7 and 8 tile tables). Every state is found once: the whole work is the
  // states, a scan per level (the group's largest entry, and the last pass)
  // and the first touch.
  constexpr double kScanCost = double(sizeof(typename LevelSearch<K>::Word)) / 320;
  constexpr double kFirstTouchScans = 4;
  const double scan = kScanCost * double(size);
  const double totalWork =
      double(search.States()) + scan * (double(LargestTableEntry(group) + 1) + kFirstTouchScans);
  double workDone = scan * kFirstTouchScans;
  auto progress = [&](double withinLevel) {
    const double found = double(sum(&ThreadWork::sharedStates));
    context.Progress(std::min(1.0, (workDone + found + withinLevel * scan) / totalWork));
  };
  // Entry 0 is held back until the table is complete, so that a half-built
  // table never tests as present.
  std::int8_t firstEntry = 0;
  bool ok = true;
  while (reached < size) {
    ++depth;
    for (auto& w : work) search.StartLevel(*w, depth);
    if (!ForEachChunk(
            size, threads, context,
            [&](std::int32_t begin, std::int32_t end, int t) {
              search.ExpandRange(begin, end, depth, *work[std::size_t(t)]);
            },
            [&](int t) { search.FinishLevel(*work[std::size_t(t)]); }, progress))
      return false;
    workDone += double(sum(&ThreadWork::sharedStates)) + scan;
    if (table[0] != 0) {
      firstEntry = table[0];
      table[0] = 0;
    }
    const std::int64_t found = sum(&ThreadWork::sharedPlacements);
    context.events.Log("depth: " + std::to_string(depth) + "   count:  " + std::to_string(found));
    reached += found;
    // A level that finds no state ends the search; placements left over
    // would mean the moves or the regions are wrong.
    if (sum(&ThreadWork::sharedStates) == 0 && reached < size) {
      ok = false;
      break;
    }
  }
  if (ok) {
    // The last level's entries: a pass of its own.
    for (auto& w : work) search.StartLevel(*w, depth + 1);
    if (!ForEachChunk(
            size, threads, context,
            [&](std::int32_t begin, std::int32_t end, int t) {
              search.FinishRange(begin, end, depth, *work[std::size_t(t)]);
            },
            [&](int t) { search.FlushEntries(*work[std::size_t(t)]); }, progress))
      return false;
    for (auto& w : work) ok &= !w->fault;
    if (table[0] == 0) table[0] = firstEntry;
    ok &= table[0] != 0 && table[goalRank] == 0;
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
