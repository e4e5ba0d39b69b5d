#pragma once

#include <cstddef>

namespace bruntel {

// The heap's one seam to the system's virtual memory.

// Reserves `size` bytes of address space that nothing backs yet; null when
// the system refuses.
char* reserveAddressRange(std::size_t size) noexcept;
// Backs `size` bytes at `at`, inside a reserved range, with usable memory,
// and with them the rest of the system's pages they lie in; `hugePages`
// asks for huge pages where the system offers them.
bool commitRegion(char* at, std::size_t size, bool hugePages) noexcept;

// Blocks from the system aligned to `alignment` (a power of two, at least
// alignof(std::max_align_t): 8 on 32-bit Arm and s390x); null when none can
// be had. Freed only by freeAligned.
void* allocateAligned(std::size_t size, std::size_t alignment) noexcept;
void freeAligned(void* block) noexcept;

}  // namespace bruntel
