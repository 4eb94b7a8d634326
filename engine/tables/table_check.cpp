/*
 * Checks a pattern table in one pass over its pieces: the goal's entry must be 0, the others
 * within 1 to the table's largest, and the digest must match. Pieces must arrive in rank order
 * without gaps, because the running count of entries seen places the goal and numbers the faults.
 * The first range fault is kept and takes precedence over the digest.
 */
#include "tables/table_check.h"

#include <cstring>

#include "tables/indexing.h"

namespace tessarion {

namespace {

using Bytes [[gnu::vector_size(16)]] = std::int8_t;

// True when every entry lies in 1..largest. Vectors of 16 entries, since
// compilers leave the plain loop scalar at -O2: signed compares of 16 bytes
// are instructions of every x86-64 processor (wider vectors or unsigned
// compares need newer ones, and without them are done a byte at a time).
bool AllWithin(const std::int8_t* entries, std::size_t count, std::uint8_t largest) {
  const Bytes low = Bytes{} + 1;
  // The compares are signed, so the largest entry must stay below 128; the finished tables reach
  // 38.
  const Bytes high = Bytes{} + static_cast<std::int8_t>(largest);
  Bytes outside{};
  std::size_t i = 0;
  for (; i + sizeof(Bytes) <= count; i += sizeof(Bytes)) {
    Bytes v;
    // The copy allows any alignment, which the scan starting just after the goal needs.
    std::memcpy(&v, entries + i, sizeof v);
    // A failed compare sets its lane to -1 and the OR keeps it, so one test after the loop
    // suffices.
    outside |= (Bytes)((v < low) | (v > high));
  }
  for (; i < count; ++i)
    if (entries[i] < 1 || entries[i] > largest) return false;
  for (std::size_t k = 0; k < sizeof(Bytes); ++k)
    if (outside[k]) return false;
  return true;
}

}  // namespace

TableCheck::TableCheck(TableId table, Digest digest) : ownDigest_(digest == Digest::kOwn) {
  const TableInfo& info = Table(table);
  const FinishedTable& finished = FinishedTableOf(table);
  goal_ = static_cast<std::size_t>(RankGroup(IdentityBoard(), info.first, info.last));
  largest_ = static_cast<std::uint8_t>(finished.largestEntry);
  expected_ = finished.digest;
}

std::string TableCheck::Fault() const {
  if (!fault_.empty()) return fault_;
  const TableDigest digest = ownDigest_ ? digest_.Digest() : given_;
  if (digest == expected_) return {};
  return "its bytes are not the table's: digest " + FormatDigest(digest) + ", not " +
         FormatDigest(expected_);
}

void TableCheck::Scan(const std::int8_t* entries, std::size_t begin, std::size_t end) {
  if (begin >= end || !fault_.empty() || AllWithin(entries + begin, end - begin, largest_)) return;
  // Only a failed range check gets here, to find which entry was first.
  for (std::size_t i = begin; i < end; ++i) {
    const int value = entries[i];
    if (value < 1 || value > largest_) {
      fault_ = "entry " + std::to_string(seen_ + i) + " holds " + std::to_string(value);
      return;
    }
  }
}

void TableCheck::Piece(const std::int8_t* entries, std::size_t count) {
  if (ownDigest_) digest_.Piece(entries, count);
  // With 1000 entries seen, a goal at 1575 is entry 575 of this piece; scanning before it, then
  // it, then after it keeps the earliest fault.
  if (goal_ >= seen_ && goal_ < seen_ + count) {
    const std::size_t at = goal_ - seen_;
    Scan(entries, 0, at);
    if (fault_.empty() && entries[at] != 0)
      fault_ = "entry " + std::to_string(goal_) + ", the goal's, holds " +
               std::to_string(int{entries[at]});
    Scan(entries, at + 1, count);
  } else {
    Scan(entries, 0, count);
  }
  seen_ += count;
}

std::string CheckTable(const std::int8_t* entries, TableId table) {
  TableCheck check(table);
  check.Piece(entries, Table(table).bytes);
  return check.Fault();
}

}  // namespace tessarion
