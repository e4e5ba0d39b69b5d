#pragma once

namespace bruntel {

class ByteSink;
class Host;
class IndexTree;

// Exhausted memory, anywhere in the run, is std::bad_alloc: thrown where an
// allocation fails (by operator new; a null from new (std::nothrow) is
// turned into it at once, by throwOutOfMemory in index/out_of_memory.h; a
// call of the machine that runs out of memory, by the DOS file service),
// caught here alone, after every object of the run has been
// released, and reported by reportOutOfMemory.
//
// The whole run of "BRUNTEL value file [file...]": reads every source the
// command line names into one index and writes INDEX.TXT into the working
// directory. Messages go to `console`, each line ending in CR LF (a line
// feed inside an argument too); one that cannot be written changes
// nothing else. Returns the exit status: 0 written, 2 usage, 4 duplicate
// phrase or out of memory, 10 a source that cannot be opened or read or a
// wildcard directory that cannot be listed, 11 INDEX.TXT that cannot be
// created, written or put in place. INDEX.TXT takes its place in one step
// once written whole (see Host::createFile), so that a run that fails,
// however it fails, leaves the earlier one as it was, or none if there was
// none.
// `index` must be empty; it holds the run's phrases afterwards.
int runBruntel(int argc, const char* const* argv, Host& host, ByteSink& console,
               IndexTree& index);

// Writes "Out of memory." to `console` and returns its exit status, 4.
// Allocates nothing, so it also serves a process that had too little
// memory to begin a run.
int reportOutOfMemory(ByteSink& console);

}  // namespace bruntel
