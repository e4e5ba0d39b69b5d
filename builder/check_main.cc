/*
 * Hands the command line to runCheck, whose status becomes the exit code. When startRun fails, a
 * fixed message is written instead, without building a string, and the status is 4.
 */
#include "builder/checker.h"
#include "builder/startup.h"
#include "dos/byte_stream.h"
#include "host/process.h"

int main(int argc, char** argv) {
  const bool started = bruntel::startRun();
  bruntel::ByteSink& out = bruntel::standardOutput();
  if (!started) {
    constexpr char kMessage[] = "bruntel-check: error: out of memory";
    std::string_view end = bruntel::nativeLineEnd();
    (void)(out.write(kMessage, sizeof kMessage - 1) &&
           out.write(end.data(), end.size()));
    return 4;
  }
  return bruntel::runCheck(argc, argv, bruntel::nativeHost(), out,
                           bruntel::nativeLineEnd());
}
