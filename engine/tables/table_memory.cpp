#include "tables/table_memory.h"

#include <sys/mman.h>

#include <atomic>
#include <new>

namespace tessarion {

namespace {

// Blocks of at least this size are aligned to a huge page and ask for
// transparent huge pages.
constexpr std::size_t kHugePage = std::size_t{2} << 20;
constexpr std::size_t kHugePageThreshold = 2 * kHugePage;

std::atomic<std::size_t> allocatedBytes{0};
std::atomic<std::size_t> allocationLimit{0};

}  // namespace

void* AllocateTableMemory(std::size_t bytes) {
  if (bytes == 0) bytes = 1;
  // Reserve the bytes against the limit before asking the system.
  std::size_t held = allocatedBytes.load(std::memory_order_relaxed);
  for (;;) {
    const std::size_t limit = allocationLimit.load(std::memory_order_relaxed);
    if (held + bytes < held || (limit != 0 && held + bytes > limit)) throw std::bad_alloc();
    if (allocatedBytes.compare_exchange_weak(held, held + bytes, std::memory_order_relaxed)) break;
  }
  // Anonymous mappings are page-aligned and come zero-filled. A large block
  // is carved out of a slightly larger mapping so that it starts on a huge
  // page boundary.
  const bool huge = bytes >= kHugePageThreshold;
  const std::size_t mapped = huge ? bytes + kHugePage : bytes;
  void* mapping = mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapping == MAP_FAILED) {
    allocatedBytes.fetch_sub(bytes, std::memory_order_relaxed);
    throw std::bad_alloc();
  }
  if (!huge) return mapping;
  const auto start = reinterpret_cast<std::uintptr_t>(mapping);
  const std::uintptr_t aligned = (start + kHugePage - 1) & ~(kHugePage - 1);
  const std::uintptr_t end = start + mapped;
  const std::uintptr_t blockEnd = (aligned + bytes + 4095) & ~std::uintptr_t{4095};
  if (aligned > start) munmap(mapping, aligned - start);
  if (end > blockEnd) munmap(reinterpret_cast<void*>(blockEnd), end - blockEnd);
  void* block = reinterpret_cast<void*>(aligned);
#ifdef MADV_HUGEPAGE
  madvise(block, bytes, MADV_HUGEPAGE);
#endif
  return block;
}

void ReleaseTableMemory(void* block, std::size_t bytes) {
  if (!block) return;
  if (bytes == 0) bytes = 1;
  munmap(block, bytes);
  allocatedBytes.fetch_sub(bytes, std::memory_order_relaxed);
}

std::size_t AllocatedTableBytes() { return allocatedBytes.load(std::memory_order_relaxed); }

void SetAllocationLimit(std::size_t bytes) {
  allocationLimit.store(bytes, std::memory_order_relaxed);
}

std::size_t AllocationLimit() { return allocationLimit.load(std::memory_order_relaxed); }

}  // namespace tessarion
