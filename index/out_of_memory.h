#pragma once

#include <new>

namespace bruntel {

// Turns a failed allocation whose failure is part of a contract (a null
// from new (std::nothrow), an IndexEntry left without its phrase copy)
// into std::bad_alloc, at once where it is met. It lives in index/, the
// lowest layer that meets such a null; index/ and builder/ include it, the
// only folders that may. Operator new throws its own, by the standard's
// rule for it (heap/replacement_new.h), in a heap that includes no other
// folder.
[[noreturn]] inline void throwOutOfMemory() { throw std::bad_alloc(); }

}  // namespace bruntel
