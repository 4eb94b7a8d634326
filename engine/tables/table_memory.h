// Memory for the heuristic tables and the builders' work arrays.
//
// Blocks are zero-filled and page-aligned, and large ones are backed by huge
// pages where the system offers them (the searches read the 7-8 tables at
// random). Every block counts against an allocation limit that tests can
// lower to make an allocation fail on purpose.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tessarion {

// A zero-filled block of `bytes` bytes. Throws std::bad_alloc when the
// system has no memory or the block would pass the allocation limit.
void* AllocateTableMemory(std::size_t bytes);
// Returns a block; `bytes` must be the size it was allocated with.
void ReleaseTableMemory(void* block, std::size_t bytes);

// Bytes held in blocks now.
std::size_t AllocatedTableBytes();
// Most bytes that blocks may hold together; 0 (the default) means no limit.
void SetAllocationLimit(std::size_t bytes);
std::size_t AllocationLimit();

// Maps the first `bytes` bytes of the open file read-only and shared, on a
// huge-page boundary and asking for huge pages, so that processes reading
// the same file share its pages, and the page cache keeps it in 2 MB pieces
// where the system can. nullptr (errno set) when it cannot be mapped.
const std::int8_t* MapTableFile(int fd, std::size_t bytes);
void UnmapTableFile(const std::int8_t* mapping, std::size_t bytes);

// Puts a copy of the mapped file's bytes, in memory of this process, in
// the mapping's place, at the same address: threads that read the table
// meanwhile see the same bytes throughout, first the file's, then the
// copy's. Afterwards the block is memory of this process like
// AllocateTableMemory's (released with ReleaseTableMemory), and nothing
// done to the file reaches it. False, with the mapping as it was, when
// there is no memory for the copy.
bool ReplaceMappingWithCopy(const std::int8_t* mapping, std::size_t bytes);

// The share of the mapping (0 to 1) that the system maps in huge pages, from
// /proc/self/smaps; 0 where it cannot tell. A mapping shorter than a huge
// page counts as mapped in huge pages.
double HugePageShare(const std::int8_t* mapping, std::size_t bytes);

// The share of HugePageShare above which a mapped table is read as fast as
// a private copy in huge pages (measured: with nine tenths of the 7-8 pair
// in huge pages the searches run as fast on the mapping).
inline constexpr double kEnoughHugePages = 0.9;

// Readies a fresh mapping of the open file (MapTableFile) to be read in huge
// pages. A file that was written, or read by a program that did not map it,
// sits in the page cache in small pieces, and stays so while it is cached:
// where this system reads files into huge pages through such a mapping (it
// tries one huge page first), the pieces no process maps are let go, so
// that the first reads through the mapping bring the file back in 2 MB
// pieces, which every later process then shares; they are read back before
// it returns. Does nothing where the file is already in huge pages or the
// system cannot do it.
void GatherInHugePages(const std::int8_t* mapping, int fd, std::size_t bytes);

}  // namespace tessarion
