#include "builder/startup.h"

#include <cstdlib>
#include <new>

#include "host/process.h"
#include "index/out_of_memory.h"

namespace bruntel {
namespace {

// Throwing std::bad_alloc takes memory itself, from malloc, and the
// run-time's emergency pool for it is missing when memory was short from
// the start.
constexpr std::size_t kThrowReserve = 16 << 10;
void* throwReserve = nullptr;

void releaseReserveAndThrow() {
  std::free(throwReserve);
  throwReserve = nullptr;
  std::set_new_handler(nullptr);
  throwOutOfMemory();
}

}  // namespace

bool startRun() {
  prepareProcess();
  throwReserve = std::malloc(kThrowReserve);
  if (throwReserve == nullptr) return false;
  std::set_new_handler(releaseReserveAndThrow);
  return true;
}

}  // namespace bruntel
