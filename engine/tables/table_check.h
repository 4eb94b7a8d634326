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
#include <optional>
#include <string>

#include "tables/indexing.h"
#include "tables/table_digest.h"

namespace tessarion {

// The largest entry of the group's finished table: the measured value for
// the eight tables of the heuristics, 126 (below the build's mark 127 of an
// unreached placement) for any other group.
int LargestTableEntry(TileGroup group);

// Checks a table as it arrives, piece by piece in rank order.
class TableCheck {
 public:
  explicit TableCheck(TileGroup group);
  // The next `count` entries of the table.
  void Piece(const std::int8_t* entries, std::size_t count);
  // After the last piece: empty when the table is sound, otherwise the first
  // fault, as "entry 1575 holds 5" or, for a table whose entries are all
  // plausible but whose digest is not the finished table's, "its bytes are
  // not the table's: digest ..., not ...".
  std::string Fault() const;

 private:
  void Scan(const std::int8_t* entries, std::size_t begin, std::size_t end);

  std::size_t goal_;
  std::uint8_t largest_;
  std::size_t seen_ = 0;
  std::string fault_;
  std::optional<TableDigest> expected_;
  DigestOfPieces digest_;
};

// The whole table at once; empty when sound, otherwise the first fault.
std::string CheckTable(const std::int8_t* table, TileGroup group);

// After the last piece of the table file `name` has been read into `table`
// (`size` entries) and checked: when it is not sound, clears the table (not
// loaded), adds the line "file NAME is damaged (FAULT); not used" and
// returns true, so that it is treated as a file of the wrong size is.
bool RefuseDamagedTable(const TableCheck& check, std::int8_t* table, std::size_t size,
                        const std::string& name);

}  // namespace tessarion
