// How the pattern-database builder names the regions of free cells: sets
// of cells as 16-bit masks in snake order, a dense number for every mask
// with a given number of cells, and for every mask of free cells the name
// of the region that holds each of them. The builder's own header, like
// level_search.h, which includes it: each copy of the builder (portable,
// x86-64-v3) compiles it in a namespace of its file.
#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <vector>

#if defined(__BMI2__) || defined(TESSARION_BUILDER_V3)
#include <immintrin.h>
#endif

#include "tables/indexing.h"

namespace tessarion {

namespace {

// Cells and masks are in snake order (bit c for snake cell c). A cell's
// neighbours in its row are c - 1 and c + 1; the rows r and r + 1 form a
// block of eight cells in which cell 4r + x lies above or below 4r + 7 - x,
// so the vertical neighbours of a set of cells are the block's byte with its
// bits reversed.
constexpr unsigned kNotRowStart = 0xEEEEu;  // cells with a neighbour at c - 1
constexpr unsigned kNotRowEnd = 0x7777u;    // cells with a neighbour at c + 1

constexpr std::array<std::uint8_t, 256> MakeReversedBytes() {
  std::array<std::uint8_t, 256> reversed{};
  for (unsigned v = 0; v < 256; ++v)
    for (unsigned b = 0; b < 8; ++b)
      if (v & (1u << b)) reversed[v] |= static_cast<std::uint8_t>(0x80u >> b);
  return reversed;
}
constexpr std::array<std::uint8_t, 256> kReversedByte = MakeReversedBytes();

// The cells of rows block..block+1 whose vertical neighbour in the other row
// of the two is in `cells`.
inline unsigned VerticalPartners(unsigned cells, int block) {
  return unsigned{kReversedByte[(cells >> (4 * block)) & 0xFFu]} << (4 * block);
}

constexpr unsigned Grow(unsigned r) {
  unsigned grown = r | ((r << 1) & kNotRowStart) | ((r >> 1) & kNotRowEnd);
  for (int block = 0; block < 3; ++block) grown |= VerticalPartners(r, block);
  return grown;
}

// Dense numbers for the 16-bit masks with a given number of bits: by high
// byte, then by the rank of the low byte among the bytes with as many bits.
// Two look-ups in tables that stay in the nearest cache.
class MaskIndex {
 public:
  explicit MaskIndex(int bits) {
    auto choose8 = [](int x) {
      return x < 0 || x > 8 ? 0 : int(FallingFactorial(8, x) / FallingFactorial(x, x));
    };
    std::int32_t next = 0;
    for (unsigned h = 0; h < 256; ++h) {
      start_[h] = next;
      next += choose8(bits - std::popcount(h));
    }
    std::array<int, 9> seen{};
    for (unsigned l = 0; l < 256; ++l)
      lowRank_[l] = static_cast<std::uint8_t>(seen[std::popcount(l)]++);
    masks_.resize(std::size_t(next));
    for (unsigned mask = 0; mask < 65536; ++mask)
      if (std::popcount(mask) == bits) masks_[(*this)(mask)] = static_cast<std::uint16_t>(mask);
  }

  std::int32_t operator()(unsigned mask) const { return start_[mask >> 8] + lowRank_[mask & 255]; }
  // The mask with number i, and how many there are.
  unsigned Mask(std::int32_t i) const { return masks_[std::size_t(i)]; }
  std::int32_t Count() const { return static_cast<std::int32_t>(masks_.size()); }

 private:
  std::array<std::int32_t, 256> start_;
  std::array<std::uint8_t, 256> lowRank_;
  std::vector<std::uint16_t> masks_;
};

// The regions of every mask of f free cells. The regions of a mask are
// named 0, 1, ... in the order of their lowest cells; the table holds for
// each mask the names of the regions of its cells, four bits a cell (15 on
// the cells that are not free): 12870 masks of eight bytes for 8 tiles.
class RegionNames {
 public:
  explicit RegionNames(int freeCells) : index_(freeCells) {
    names_.resize(std::size_t(index_.Count()));
    counts_.resize(std::size_t(index_.Count()));
    for (std::int32_t i = 0; i < index_.Count(); ++i) {
      const unsigned free = index_.Mask(i);
      std::uint64_t names = ~std::uint64_t{0};
      std::uint64_t name = 0;
      // The lowest cell left starts the next region.
      for (unsigned left = free; left; ++name) {
        unsigned region = left & -left;
        for (unsigned grown = Grow(region) & free; grown != region; grown = Grow(region) & free)
          region = grown;
        for (unsigned r = region; r; r &= r - 1) names ^= (name ^ 15) << (4 * std::countr_zero(r));
        left &= ~region;
      }
      names_[std::size_t(i)] = names;
      counts_[std::size_t(i)] = static_cast<std::uint8_t>(name);
    }
  }

  // The regions of all masks together: with K! orders of the tiles on each
  // set of cells, the states a search expands (every one once).
  std::int64_t Count() const {
    std::int64_t count = 0;
    for (const std::uint8_t regions : counts_) count += regions;
    return count;
  }

  // The number of regions of the free cells `free`.
  int RegionCount(unsigned free) const { return counts_[std::size_t(index_(free))]; }

  // The name of the region of `cell` (free) in the free cells `free`.
  unsigned Name(unsigned free, int cell) const {
    return unsigned(names_[std::size_t(index_(free))] >> (4 * cell)) & 15;
  }

  // The cells of the region named `name` in the free cells `free` (none when
  // no region has that name).
  unsigned Cells(unsigned free, unsigned name) const {
    // Zero nibbles of names ^ name are the region's cells.
    const std::uint64_t x = names_[std::size_t(index_(free))] ^ (name * 0x1111111111111111ull);
    const std::uint64_t nonzero = (x | x >> 1 | x >> 2 | x >> 3) & 0x1111111111111111ull;
    return ~unsigned(PackNibbleBits(nonzero)) & 0xFFFFu;
  }

 private:
  // Bit 4c of x to bit c.
  static unsigned PackNibbleBits(std::uint64_t x) {
#if defined(__BMI2__) || defined(TESSARION_BUILDER_V3)
    return unsigned(_pext_u64(x, 0x1111111111111111ull));
#else
    // The bits close up in four folds, each halving the gaps between them
    // (WebAssembly and processors without BMI2 have no pext).
    x = (x | x >> 3) & 0x0303030303030303ull;
    x = (x | x >> 6) & 0x000F000F000F000Full;
    x = (x | x >> 12) & 0x000000FF000000FFull;
    return unsigned((x | x >> 24) & 0xFFFFu);
#endif
  }

  MaskIndex index_;
  std::vector<std::uint64_t> names_;
  std::vector<std::uint8_t> counts_;
};

}  // namespace

}  // namespace tessarion
