#pragma once

namespace bruntel {

// Sets the process up for a run of either command (see prepareProcess) and
// keeps a reserve of memory that is given back just before std::bad_alloc
// is thrown, so that the run's own message reaches the user even when
// memory was short from the start. False when not even the reserve could
// be had: there is too little memory to read a single source.
bool startRun();

}  // namespace bruntel
