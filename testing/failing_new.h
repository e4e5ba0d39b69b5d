#pragma once

#include <cstddef>

namespace bruntel::test {

// Programs that link the tests' allocation functions (testing/alloc_fail.cc)
// replace the global operator new and delete with these counting forms.
// Once armed, the n-th allocation from then on fails (the throwing forms
// throw std::bad_alloc, the nothrow forms give null); every other
// allocation goes through to the system's allocator.
void failAllocation(std::size_t n);
void disarmAllocationFailure();
// Whether the armed failure was reached since arming.
bool allocationFailureTriggered();
// Allocations not yet freed, over the whole program.
std::size_t liveAllocations();

}  // namespace bruntel::test
