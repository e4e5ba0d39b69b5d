#include <new>

#include "builder/driver.h"
#include "host/posix_host.h"
#include "index/index_tree.h"

int main(int argc, char** argv) {
  // The index is left for the process exit to reclaim: it holds nothing but
  // memory, and freeing a large one entry by entry costs more than writing
  // it. Static storage keeps it reachable to the end.
  alignas(bruntel::IndexTree) static unsigned char
      storage[sizeof(bruntel::IndexTree)];
  auto* index = new (storage) bruntel::IndexTree;
  bruntel::PosixHost host;
  std::unique_ptr<bruntel::ByteSink> console = bruntel::standardOutput();
  return bruntel::runBruntel(argc, argv, host, *console, *index);
}
