#pragma once

#include <new>

namespace bruntel {

// The one place that turns a failed allocation whose failure is part of a
// contract (a null from new (std::nothrow), an IndexEntry left without its
// phrase copy) into std::bad_alloc, at once where it is met; operator new
// throws its own. It lives in index/, the lowest layer that meets such a
// null and one that every layer above it may include.
[[noreturn]] inline void throwOutOfMemory() { throw std::bad_alloc(); }

}  // namespace bruntel
