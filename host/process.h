#pragma once

#include <string_view>

namespace bruntel {

class ByteSink;
class Host;

// What the tool asks of its process. Each host adapter defines these in its
// own source file, and the build links exactly one of them.

// Sets the process up for a run; called once, first thing. Writes that the
// system refuses then fail as writes instead of ending the process (a pipe
// whose reader has gone, the file-size limit), and an interrupt (SIGINT,
// SIGTERM, SIGHUP; on Windows Ctrl-C, Ctrl-Break or a closed console) ends
// the run without leaving an incomplete INDEX.TXT. Interrupts that the
// caller ignores (nohup) stay ignored.
void prepareProcess();

// Standard output as a sink that is never closed; allocates nothing.
ByteSink& standardOutput();

// How the machine's own text files end a line: what the checker's report
// uses, for the editors of that machine.
std::string_view nativeLineEnd();

// The host of the machine the process runs on.
Host& nativeHost();

}  // namespace bruntel
