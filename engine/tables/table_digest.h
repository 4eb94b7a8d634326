// Digests of the table files.
//
// Every table of the heuristics is a fixed function of its tile group, so
// the digest of its bytes is known in advance. A file is checked against it
// as it is read, and a build checks its own result before saving: a damaged
// entry within the range of plausible distances (which the plausibility
// check of table_check.h lets pass) is caught this way. The digest is
// XXH3 with 128 bits: fast enough to check the 550 MB of the 7-8 pair at
// every start, and far beyond the reach of accidental damage.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "tables/indexing.h"
#include "tessarion/catalogue.h"

namespace tessarion {

struct TableDigest {
  std::uint64_t high;
  std::uint64_t low;
  friend constexpr bool operator==(const TableDigest&, const TableDigest&) = default;
};

// 32 hexadecimal digits.
std::string FormatDigest(const TableDigest& digest);

// What the finished table is, known in advance: its largest entry
// (measured on it) and the digest of its bytes.
struct FinishedTable {
  TableId table;
  int largestEntry;
  TableDigest digest;
};
const FinishedTable& FinishedTableOf(TableId table);

// The largest entry of a group's finished table, for the builder, which
// works on any tile group: the table's for the group of one of the eight,
// 126 (below the build's mark 127 of an unreached placement) for any other.
int LargestTableEntry(TileGroup group);

// The digest of bytes that arrive piece by piece.
class DigestOfPieces {
 public:
  DigestOfPieces();
  ~DigestOfPieces();
  DigestOfPieces(const DigestOfPieces&) = delete;
  DigestOfPieces& operator=(const DigestOfPieces&) = delete;

  void Piece(const void* bytes, std::size_t count);
  TableDigest Digest() const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// The digest of a whole table in memory.
TableDigest DigestOf(const std::int8_t* table, std::size_t size);

}  // namespace tessarion
