#include "tables/table_digest.h"

#include <xxhash.h>
// Replaces the XXH3 calls by ones that choose the widest vector unit of the
// running machine.
#include <xxh_x86dispatch.h>

#include <cstdio>
#include <iterator>
#include <new>
#include <optional>

#include "tables/table_groups.h"

namespace tessarion {

namespace {

// What the finished tables are: the digest of each, computed from the
// tables that the builder makes (the same bytes as the direct breadth-first
// search of the tests), and its largest entry, measured on them.
constexpr FinishedTable kFinishedTables[] = {
    {TableId::k1to5, 22, {0x7fe7e16081e09494, 0x32e9ebc42519ba05}},
    {TableId::k6to10, 21, {0xb01b5f6a3b4b7245, 0x82bb3e7b2bd0c9b4}},
    {TableId::k11to15, 24, {0xc07fe8eb820da162, 0x95fd75c46987f595}},
    {TableId::k1to6, 27, {0x372470e83de84db4, 0x3db46a7d3be492d9}},
    {TableId::k7to9, 13, {0x0f0285f054bf15ee, 0xccba93472901e8d0}},
    {TableId::k10to15, 27, {0x1b17516c7373bfbb, 0x4fd9e13cc33e848d}},
    {TableId::k1to7, 33, {0x830947529d0279c9, 0x8df5731e3b8865c8}},
    {TableId::k8to15, 38, {0x78a6063210da03e9, 0x20a3670d32c72324}},
};

// Every table of the catalogue has its row, in the catalogue's order.
static_assert([] {
  for (std::size_t i = 0; i < kTables.size(); ++i)
    if (kFinishedTables[i].table != kTables[i].id) return false;
  return std::size(kFinishedTables) == kTables.size();
}());

}  // namespace

std::string FormatDigest(const TableDigest& digest) {
  char text[33];
  std::snprintf(text, sizeof text, "%016llx%016llx", static_cast<unsigned long long>(digest.high),
                static_cast<unsigned long long>(digest.low));
  return text;
}

const FinishedTable& FinishedTableOf(TableId table) { return kFinishedTables[IndexOf(table)]; }

int LargestTableEntry(TileGroup group) {
  if (const std::optional<TableId> id = TableIdOf(group)) return FinishedTableOf(*id).largestEntry;
  return 126;
}

struct DigestOfPieces::State {
  XXH3_state_t* xxh;
};

DigestOfPieces::DigestOfPieces() : state_(std::make_unique<State>()) {
  state_->xxh = XXH3_createState();
  if (state_->xxh == nullptr) throw std::bad_alloc();
  XXH3_128bits_reset(state_->xxh);
}

DigestOfPieces::~DigestOfPieces() { XXH3_freeState(state_->xxh); }

void DigestOfPieces::Piece(const void* bytes, std::size_t count) {
  XXH3_128bits_update(state_->xxh, bytes, count);
}

TableDigest DigestOfPieces::Digest() const {
  const XXH128_hash_t h = XXH3_128bits_digest(state_->xxh);
  return {h.high64, h.low64};
}

TableDigest DigestOf(const std::int8_t* table, std::size_t size) {
  const XXH128_hash_t h = XXH3_128bits(table, size);
  return {h.high64, h.low64};
}

}  // namespace tessarion
