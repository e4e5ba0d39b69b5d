#pragma once

#include <cstddef>

namespace bruntel {

// The tool's heap for small blocks: each size class takes 4 KiB chunks of
// one reserved address range as it grows. The range is backed 2 MiB at a
// time, by huge pages where the kernel offers them, except for its first
// 256 KiB, where a small run stays in small pages. A larger run then takes
// few page faults, and a large index (a million phrases and their nodes)
// is reached with far fewer TLB misses. Blocks are 16-byte aligned; sizes
// above 512 bytes, and everything once the range cannot be reserved or is
// used up, come from the system (allocateAligned). AddressSanitizer and
// valgrind see the heap's blocks as they see malloc's. Single-threaded, as
// the tool is.

// Null when no memory is left.
void* regionAllocate(std::size_t size) noexcept;
// Takes any pointer regionAllocate or allocateAligned returned, or null.
// Where a memory checker watches, freeing a block of the heap's a second
// time, or a pointer into it that no allocation returned, is reported and
// ends the program.
void regionFree(void* block) noexcept;
// The blocks carved from the heap's regions that are not yet freed: what a
// leak check of the heap's own blocks compares, since the leak checkers see
// only the system's.
std::size_t regionLiveBlocks() noexcept;
// Whether `block` was carved from the heap's regions rather than taken from
// the system.
bool regionOwns(const void* block) noexcept;

}  // namespace bruntel
