#pragma once

#include <new>

namespace bruntel {

// Turns a failed allocation whose failure is part of a contract (a null
// from new (std::nothrow), an IndexEntry left without its phrase copy)
// into std::bad_alloc, at once where it is met. index/ and builder/ use it,
// the only folders that may include it. The other throws of std::bad_alloc
// meet other failures, in folders that may not include index/: operator
// new's, by the standard's rule for it (heap/replacement_new.h), and the
// DOS file service's, for a call of the machine that ran out of memory.
[[noreturn]] inline void throwOutOfMemory() { throw std::bad_alloc(); }

}  // namespace bruntel
