// Memory of the tables in WebAssembly (the page, web/), in place of
// table_memory.cpp: the heap of the module, zero-filled, under the same
// allocation limit. Nothing is mapped from a file and there are no huge
// pages: the page reads its tables into memory (TableLayout::kPrivate).
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <new>

#include "tables/table_memory.h"
#include "tessarion/tables.h"

namespace tessarion {

namespace {

constexpr std::size_t kAlignment = 64;

std::atomic<std::size_t> allocatedBytes{0};
std::atomic<std::size_t> allocationLimit{0};

}  // namespace

void* AllocateTableMemory(std::size_t bytes) {
  if (bytes == 0) bytes = 1;
  const std::size_t held = allocatedBytes.load();
  const std::size_t limit = allocationLimit.load();
  if (held + bytes < held || (limit != 0 && held + bytes > limit)) throw std::bad_alloc();
  const std::size_t rounded = (bytes + kAlignment - 1) / kAlignment * kAlignment;
  void* block = std::aligned_alloc(kAlignment, rounded);
  if (block == nullptr) throw std::bad_alloc();
  // Fresh heap memory may have held an earlier block.
  std::fill_n(static_cast<unsigned char*>(block), rounded, 0);
  allocatedBytes.fetch_add(bytes);
  return block;
}

void ReleaseTableMemory(void* block, std::size_t bytes) {
  if (!block) return;
  std::free(block);
  allocatedBytes.fetch_sub(bytes == 0 ? 1 : bytes);
}

const std::int8_t* MapTableFile(int, std::size_t) {
  errno = ENOSYS;
  return nullptr;
}

void UnmapTableFile(const std::int8_t*, std::size_t) {}

bool ReplaceMappingWithCopy(const std::int8_t*, std::size_t) { return false; }

double HugePageShare(const std::int8_t*, std::size_t) { return 0; }

void GatherInHugePages(const std::int8_t*, int, std::size_t) {}

std::size_t AllocatedTableBytes() { return allocatedBytes.load(); }

void SetAllocationLimit(std::size_t bytes) { allocationLimit.store(bytes); }

std::size_t AllocationLimit() { return allocationLimit.load(); }

}  // namespace tessarion
