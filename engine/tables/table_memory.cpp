#include "tables/table_memory.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>

#include "tessarion/tables.h"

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

const std::int8_t* MapTableFile(int fd, std::size_t bytes) {
  if (bytes == 0) bytes = 1;
  // A huge-page boundary inside a reservation a huge page larger, then the
  // file over it.
  void* reservation =
      mmap(nullptr, bytes + kHugePage, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (reservation == MAP_FAILED) return nullptr;
  const auto start = reinterpret_cast<std::uintptr_t>(reservation);
  const std::uintptr_t aligned = (start + kHugePage - 1) & ~(kHugePage - 1);
  const std::uintptr_t end = start + bytes + kHugePage;
  void* mapping =
      mmap(reinterpret_cast<void*>(aligned), bytes, PROT_READ, MAP_SHARED | MAP_FIXED, fd, 0);
  if (mapping == MAP_FAILED) {
    const int error = errno;
    munmap(reservation, bytes + kHugePage);
    errno = error;
    return nullptr;
  }
  // What is left of the reservation around the mapping.
  const std::uintptr_t mappingEnd = (aligned + bytes + 4095) & ~std::uintptr_t{4095};
  if (aligned > start) munmap(reservation, aligned - start);
  if (end > mappingEnd) munmap(reinterpret_cast<void*>(mappingEnd), end - mappingEnd);
#ifdef MADV_HUGEPAGE
  madvise(mapping, bytes, MADV_HUGEPAGE);
#endif
  return static_cast<const std::int8_t*>(mapping);
}

void UnmapTableFile(const std::int8_t* mapping, std::size_t bytes) {
  if (mapping) munmap(const_cast<std::int8_t*>(mapping), bytes == 0 ? 1 : bytes);
}

bool ReplaceMappingWithCopy(const std::int8_t* mapping, std::size_t bytes) {
  void* copy = nullptr;
  try {
    copy = AllocateTableMemory(bytes);
  } catch (const std::bad_alloc&) {
    return false;
  }
  std::memcpy(copy, mapping, bytes);
  // The system swaps the pages over in one step, under its lock of this
  // process's mappings: a read of the table meanwhile waits for it and then
  // finds the copy, never a hole.
  const std::size_t length = (bytes + 4095) & ~std::size_t{4095};
  auto* target = const_cast<std::int8_t*>(mapping);
  if (mremap(copy, length, length, MREMAP_MAYMOVE | MREMAP_FIXED, target) == MAP_FAILED) {
    ReleaseTableMemory(copy, bytes);
    return false;
  }
  mprotect(target, length, PROT_READ);
  return true;
}

double HugePageShare(const std::int8_t* mapping, std::size_t bytes) {
  if (bytes < kHugePage) return 1;
  std::FILE* smaps = std::fopen("/proc/self/smaps", "re");
  if (!smaps) return 0;
  const auto begin = reinterpret_cast<std::uintptr_t>(mapping);
  char line[256];
  bool inside = false;
  std::uintmax_t pmdKb = 0;
  while (std::fgets(line, sizeof line, smaps)) {
    std::uintmax_t low = 0, high = 0;
    if (std::sscanf(line, "%" SCNxMAX "-%" SCNxMAX " ", &low, &high) == 2) {
      inside = low <= begin && begin < high;
      continue;
    }
    std::uintmax_t kb = 0;
    if (inside && std::sscanf(line, "FilePmdMapped: %" SCNuMAX " kB", &kb) == 1) pmdKb += kb;
  }
  std::fclose(smaps);
  // The last piece of the file, short of a whole huge page, is always
  // mapped in small pages.
  const double whole = double(bytes / kHugePage * kHugePage);
  return std::min(1.0, double(pmdKb) * 1024 / whole);
}

namespace {

// Reads one byte of every huge page of the mapping, so that the system maps
// what the page cache holds of them.
void TouchEveryHugePage(const std::int8_t* mapping, std::size_t bytes) {
  volatile std::int8_t sink = 0;
  for (std::size_t at = 0; at < bytes; at += kHugePage) sink = sink + mapping[at];
}

}  // namespace

void GatherInHugePages(const std::int8_t* mapping, int fd, std::size_t bytes) {
  if (mapping == nullptr || bytes < kHugePageThreshold) return;
  auto* writable = const_cast<std::int8_t*>(mapping);
  TouchEveryHugePage(mapping, bytes);
  if (HugePageShare(mapping, bytes) >= kEnoughHugePages) return;
  // One huge page first: this process lets its view of the file go, the
  // cache lets the first 2 MB go, and one read brings them back.
  madvise(writable, bytes, MADV_DONTNEED);
  posix_fadvise(fd, 0, static_cast<off_t>(kHugePage), POSIX_FADV_DONTNEED);
  TouchEveryHugePage(mapping, kHugePage);
  if (HugePageShare(mapping, kHugePage) < kEnoughHugePages) return;
  // The rest likewise; pieces that other processes map stay as they are.
  posix_fadvise(fd, static_cast<off_t>(kHugePage), 0, POSIX_FADV_DONTNEED);
  // Read back now, so that HugePageShare tells what the mapping will be.
  TouchEveryHugePage(mapping, bytes);
}

std::size_t AllocatedTableBytes() { return allocatedBytes.load(std::memory_order_relaxed); }

void SetAllocationLimit(std::size_t bytes) {
  allocationLimit.store(bytes, std::memory_order_relaxed);
}

std::size_t AllocationLimit() { return allocationLimit.load(std::memory_order_relaxed); }

}  // namespace tessarion
