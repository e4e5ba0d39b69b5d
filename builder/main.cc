#include <cstdlib>
#include <new>

#include "builder/driver.h"
#include "host/process.h"
#include "index/index_tree.h"
#include "index/out_of_memory.h"

namespace {

// Throwing std::bad_alloc takes memory itself, from malloc, and the
// run-time's emergency pool for it is missing when memory was short from
// the start. A reserve of malloc's own given back just before the throw
// lets "Out of memory." reach the user instead of an abort.
constexpr std::size_t kThrowReserve = 16 << 10;
void* throwReserve = nullptr;

void releaseReserveAndThrow() {
  std::free(throwReserve);
  throwReserve = nullptr;
  std::set_new_handler(nullptr);
  bruntel::throwOutOfMemory();
}

}  // namespace

int main(int argc, char** argv) {
  bruntel::prepareProcess();
  bruntel::ByteSink& console = bruntel::standardOutput();
  throwReserve = std::malloc(kThrowReserve);
  if (throwReserve == nullptr) {
    // Too little memory to read a single source.
    return bruntel::reportOutOfMemory(console);
  }
  std::set_new_handler(releaseReserveAndThrow);
  // The index is left for the process exit to reclaim: it holds nothing but
  // memory, and freeing a large one entry by entry costs more than writing
  // it. Static storage keeps it reachable to the end.
  alignas(bruntel::IndexTree) static unsigned char
      storage[sizeof(bruntel::IndexTree)];
  auto* index = new (storage) bruntel::IndexTree;
  return bruntel::runBruntel(argc, argv, bruntel::nativeHost(), console,
                             *index);
}
