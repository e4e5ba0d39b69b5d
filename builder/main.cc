#include <new>

#include "builder/driver.h"
#include "builder/startup.h"
#include "host/process.h"
#include "index/index_tree.h"

int main(int argc, char** argv) {
  const bool started = bruntel::startRun();
  bruntel::ByteSink& console = bruntel::standardOutput();
  if (!started) return bruntel::reportOutOfMemory(console);
  // The index is left for the process exit to reclaim: it holds nothing but
  // memory, and freeing a large one entry by entry costs more than writing
  // it. Static storage keeps it reachable to the end.
  alignas(bruntel::IndexTree) static unsigned char
      storage[sizeof(bruntel::IndexTree)];
  auto* index = new (storage) bruntel::IndexTree;
  return bruntel::runBruntel(argc, argv, bruntel::nativeHost(), console,
                             *index);
}
