#include "builder/driver.h"
#include "host/posix_host.h"

int main(int argc, char** argv) {
  bruntel::PosixHost host;
  std::unique_ptr<bruntel::ByteSink> console = bruntel::standardOutput();
  return bruntel::runBruntel(argc, argv, host, *console);
}
