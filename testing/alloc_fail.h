#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <new>

#include "testing/failing_new.h"

namespace bruntel::test {

// Runs `operation` with the 1st, 2nd, 3rd, ... allocation failing until it
// completes without reaching the failure; `prepare` runs before each try
// with every allocation allowed. `check` sees whether the failure was
// reached. Returns the number of runs in which a failure was injected.
template <typename Prepare, typename Operation, typename Check>
std::size_t sweepAllocationFailures(Prepare prepare, Operation operation,
                                    Check check) {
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

// The sweep for an operation that reports exhausted memory by throwing
// std::bad_alloc: each run must throw exactly when an allocation failed,
// and then have freed everything it allocated. `afterFailure` may check
// more.
template <typename Prepare, typename Operation, typename AfterFailure>
std::size_t sweepExpectingBadAlloc(Prepare prepare, Operation operation,
                                   AfterFailure afterFailure) {
  bool threw = false;
  std::size_t liveBefore = 0;
  std::size_t liveAfter = 0;
  return sweepAllocationFailures(
      [&] {
        prepare();
        liveBefore = liveAllocations();
      },
      [&] {
        threw = false;
        try {
          operation();
        } catch (const std::bad_alloc&) {
          threw = true;
        }
        liveAfter = liveAllocations();
      },
      [&](bool triggered) {
        EXPECT_EQ(threw, triggered);
        if (!triggered) return;
        EXPECT_EQ(liveAfter, liveBefore);
        afterFailure();
      });
}

template <typename Operation>
std::size_t sweepExpectingBadAlloc(Operation operation) {
  return sweepExpectingBadAlloc([] {}, operation, [] {});
}

}  // namespace bruntel::test
