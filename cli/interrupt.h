#pragma once

#include <chrono>

namespace brindlemoor::cli {

// From now on Ctrl+C (SIGINT and SIGTERM; on Windows also Ctrl+Break and
// closing the console) asks the running command to stop: it sends nothing
// more, tells what it got so far and ends (scan and apply with
// kExitInterrupted; watch, whose normal end it is, with kExitSuccess). A
// second one ends the program at once, with kExitInterrupted.
void CatchInterrupts();

// Whether a stop has been asked for. Safe to ask from any thread.
bool Interrupted();

// Waits until `until`, or only until a stop is asked for, once
// CatchInterrupts() has been called.
void WaitUnlessInterrupted(std::chrono::steady_clock::time_point until);

}  // namespace brindlemoor::cli
