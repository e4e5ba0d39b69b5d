#pragma once

#include <cstddef>

namespace bruntel::testing {

// Test binaries replace the global operator new and delete with these
// counting forms. Once armed, the n-th allocation from then on fails (the
// throwing forms throw std::bad_alloc, the nothrow forms give null); every
// other allocation goes through.
void failAllocation(std::size_t n);
void disarmAllocationFailure();
// Whether the armed failure was reached since arming.
bool allocationFailureTriggered();
// Allocations made since the last arming, the failed one included.
std::size_t allocationsSinceArmed();
// Allocations not yet freed, over the whole program.
std::size_t liveAllocations();

// Runs `operation` with the 1st, 2nd, 3rd, ... allocation failing until it
// completes without reaching the failure; `prepare` runs before each try
// with every allocation allowed. `check` sees whether the failure was
// reached. Returns the number of runs in which a failure was injected.
template <typename Prepare, typename Operation, typename Check>
std::size_t sweepAllocationFailures(Prepare prepare, Operation operation, Check check) {
  for (std::size_t n = 1;; ++n) {
    prepare();
    failAllocation(n);
    operation();
    bool triggered = allocationFailureTriggered();
    disarmAllocationFailure();
    check(triggered);
    if (!triggered) return n - 1;
  }
}

template <typename Operation, typename Check>
std::size_t sweepAllocationFailures(Operation operation, Check check) {
  return sweepAllocationFailures([] {}, operation, check);
}

}  // namespace bruntel::testing
