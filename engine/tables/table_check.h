// The check of a pattern database read from its file or just built.
//
// A finished table holds 0 at the goal placement and nowhere else (any other
// placement has a tile off its goal cell), and a distance from 1 to the
// group's largest one everywhere else. The searches rely on that: a sum of 0
// marks the goal, so a table with stray zeros or negative entries would let
// them report move sequences that do not solve the puzzle. That range check
// cannot tell a wrong distance within the range from the right one; the
// digest of the eight tables of the heuristics (table_digest.h) can, and is
// checked as well.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "tables/table_digest.h"
#include "tessarion/catalogue.h"

namespace tessarion {

// Checks a table as it arrives, piece by piece in rank order.
class TableCheck {
 public:
  // Who computes the digest: the check itself, piece by piece, or its
  // caller (on another thread, beside the range check), who hands it over
  // with GivenDigest before asking for the fault.
  enum class Digest { kOwn, kGiven };
  explicit TableCheck(TableId table, Digest digest = Digest::kOwn);
  void GivenDigest(const TableDigest& digest) { given_ = digest; }
  // The next `count` entries of the table.
  void Piece(const std::int8_t* entries, std::size_t count);
  // After the last piece: empty when the table is sound, otherwise the first
  // fault, as "entry 1575 holds 5" or, for a table whose entries are all
  // plausible but whose digest is not the finished table's, "its bytes are
  // not the table's: digest ..., not ...".
  std::string Fault() const;

 private:
  void Scan(const std::int8_t* entries, std::size_t begin, std::size_t end);

  std::size_t goal_ = 0;
  std::uint8_t largest_ = 0;
  std::size_t seen_ = 0;
  std::string fault_;
  TableDigest expected_{};
  bool ownDigest_;
  DigestOfPieces digest_;
  TableDigest given_{};
};

// The whole table at once; empty when sound, otherwise the first fault.
std::string CheckTable(const std::int8_t* entries, TableId table);

}  // namespace tessarion
