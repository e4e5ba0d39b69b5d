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

// Whether `operation` threw std::bad_alloc.
template <typename Operation>
bool throwsBadAlloc(Operation& operation) {
  try {
    operation();
  } catch (const std::bad_alloc&) {
    return true;
  }
  return false;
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
        threw = throwsBadAlloc(operation);
        liveAfter = liveAllocations();
      },
      [&](bool triggered) {
        EXPECT_EQ(threw, triggered);
        if (!triggered) return;
        EXPECT_EQ(liveAfter, liveBefore);
        afterFailure();
      });
}

// The sweep for an operation that throws std::bad_alloc when an allocation
// fails but may keep what it finished before, as the index keeps whole
// entries: each run must throw exactly when an allocation failed; `check`
// sees whether one did and what was kept, and `release` then frees all of
// it, after which nothing `prepare` and the operation allocated may be
// left.
template <typename Prepare, typename Operation, typename Check,
          typename Release>
std::size_t sweepKeepingWhatIsWhole(Prepare prepare, Operation operation,
                                    Check check, Release release) {
  bool threw = false;
  std::size_t liveBefore = 0;
  return sweepAllocationFailures(
      [&] {
        liveBefore = liveAllocations();
        prepare();
      },
      [&] { threw = throwsBadAlloc(operation); },
      [&](bool triggered) {
        EXPECT_EQ(threw, triggered);
        check(triggered);
        release();
        EXPECT_EQ(liveAllocations(), liveBefore);
      });
}

template <typename Operation>
std::size_t sweepExpectingBadAlloc(Operation operation) {
  return sweepExpectingBadAlloc([] {}, operation, [] {});
}

}  // namespace bruntel::test
