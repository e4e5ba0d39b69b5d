#pragma once

#include <cstddef>

namespace bruntel {

// The heap's one seam to the system's virtual memory.

// Reserves `size` bytes of address space that nothing backs yet, and asks
// the system to back it in small pages only: on a machine in use, clearing
// a fresh huge page costs more than the small pages a run touches in it,
// and a run's time then depends on how broken up the machine's free memory
// is. Null when the system refuses.
char* reserveAddressRange(std::size_t size) noexcept;
// Backs `size` bytes at `at`, inside a reserved range, with usable memory,
// and with them the rest of the system's pages they lie in.
bool commitRegion(char* at, std::size_t size) noexcept;

// Blocks from the system aligned to `alignment` (a power of two, at least
// alignof(std::max_align_t): 8 on 32-bit Arm and s390x); null when none can
// be had. Freed only by freeAligned.
void* allocateAligned(std::size_t size, std::size_t alignment) noexcept;
void freeAligned(void* block) noexcept;
// Has the system's allocator give every block of 128 KiB or more back to
// the system once it is freed, as the index's record chunks are while its
// nodes are built. The C library would otherwise raise that size to the
// largest block freed and keep the chunks after it for reuse, so that the
// peak held records and nodes at once.
void returnLargeBlocksWhenFreed() noexcept;

}  // namespace bruntel
