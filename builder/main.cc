#include <new>

#include "builder/driver.h"
#include "index/index_tree.h"
#ifdef _WIN32
#include "host/win32_host.h"
using NativeHost = bruntel::Win32Host;
#else
#include "host/posix_host.h"
using NativeHost = bruntel::PosixHost;
#endif

int main(int argc, char** argv) {
  // The index is left for the process exit to reclaim: it holds nothing but
  // memory, and freeing a large one entry by entry costs more than writing
  // it. Static storage keeps it reachable to the end.
  alignas(bruntel::IndexTree) static unsigned char
      storage[sizeof(bruntel::IndexTree)];
  auto* index = new (storage) bruntel::IndexTree;
  NativeHost host;
  std::unique_ptr<bruntel::ByteSink> console = bruntel::standardOutput();
  return bruntel::runBruntel(argc, argv, host, *console, *index);
}
