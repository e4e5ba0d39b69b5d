#pragma once

#include <cstddef>

namespace bruntel {

// The tool's heap for small blocks: each size class takes 4 KiB chunks of
// one reserved address range as it grows, so that its blocks lie together
// and a class barely used holds 4 KiB. The range is backed 2 MiB at a
// time, in small pages (see reserveAddressRange). Blocks are 16-byte
// aligned; sizes above 512 bytes, and everything once the range cannot be
// reserved or is used up, come from the system (allocateAligned), which is
// told to give its large blocks back when they are freed.
// AddressSanitizer and valgrind see the heap's blocks as they see
// malloc's. Single-threaded, as the tool is.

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
