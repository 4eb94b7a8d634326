// Where the time of the table look-ups goes: the cost of a read at a random
// place of a buffer the size of a table set, alone (each read's address
// depending on the one before, as down one path of the search) and in groups
// of independent reads in flight together (as the search reads the entries of
// a node's children, which it prefetches together).
//
//   memory_bench [--mb N]...   (default: 12 and 576, the 6-3-6 set and the
//                               7-8 pair)
//
// Compare the figures with the 7-8 search's nanoseconds per node
// (search_bench --set random --heuristic pdb78 --threads 1).
#include <sys/mman.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench_arguments.h"

namespace {

// Cheap, good-enough pseudo-random steps (splitmix64).
std::uint64_t Mix(std::uint64_t x) {
  x += 0x9E3779B97F4A7C15ull;
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
  return x ^ (x >> 31);
}

// Nanoseconds per group of `inFlight` reads at random places, each group's
// addresses depending on the values the group before read.
template <int kInFlight>
double NanosecondsPerGroup(const std::uint8_t* buffer, std::uint64_t size, int groups) {
  std::uint64_t carry = 1;
  const auto start = std::chrono::steady_clock::now();
  for (int g = 0; g < groups; ++g) {
    std::uint64_t sum = 0;
    for (int k = 0; k < kInFlight; ++k) sum += buffer[Mix(carry * 8 + k) % size];
    carry += sum + 1;
  }
  const auto stop = std::chrono::steady_clock::now();
  if (carry == 0) std::puts("");  // keeps the reads
  return std::chrono::duration<double, std::nano>(stop - start).count() / groups;
}

// A buffer laid out as the tables' memory is (huge pages where the system
// gives them), every page touched.
void Measure(std::uint64_t megabytes) {
  const std::uint64_t size = megabytes << 20;
  void* mapping = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapping == MAP_FAILED) {
    std::perror("mmap");
    return;
  }
#ifdef MADV_HUGEPAGE
  madvise(mapping, size, MADV_HUGEPAGE);
#endif
  auto* buffer = static_cast<std::uint8_t*>(mapping);
  for (std::size_t i = 0; i < size; i += 4096) buffer[i] = static_cast<std::uint8_t>(i);
  const int groups = 2'000'000;
  NanosecondsPerGroup<1>(buffer, size, groups / 10);  // warm the page tables
  const double one = NanosecondsPerGroup<1>(buffer, size, groups);
  const double two = NanosecondsPerGroup<2>(buffer, size, groups);
  const double four = NanosecondsPerGroup<4>(buffer, size, groups);
  const double six = NanosecondsPerGroup<6>(buffer, size, groups);
  munmap(mapping, size);
  std::printf(
      "%5llu MB  one read %6.1f ns   2 together %6.1f ns   4 together %6.1f ns   "
      "6 together %6.1f ns (%5.1f ns a read)\n",
      static_cast<unsigned long long>(megabytes), one, two, four, six, six / 6);
}

}  // namespace

int main(int argc, char** argv) {
  tessarion::bench::Arguments args(argc, argv, {"--mb"}, "usage: memory_bench [--mb N]...");
  std::vector<long long> sizes = args.Numbers("--mb", 1);
  if (!args.Ok()) return args.Usage();
  if (sizes.empty()) sizes = {12, 576};
  for (const long long mb : sizes) Measure(static_cast<std::uint64_t>(mb));
  return 0;
}
