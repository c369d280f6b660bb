#pragma once

namespace brindlemoor::cli {

// Whether the program was started with nothing to do on a console of its
// own, as Explorer starts it when it is double-clicked: no argument after its
// name (`argc` counts the name), the only process of its console, and that
// console its input. From a command prompt or a script the console holds the
// prompt's process as well, and the program behaves as it always does.
bool StartedAloneOnConsole(int argc, unsigned long processesOnConsole, bool inputIsConsole);

#ifdef _WIN32
// The same, asked of the system for this process.
bool StartedAloneOnConsole(int argc);

// Returns once a key is pressed on the console, so that its window stays
// until the user has read it.
void WaitForKey();
#endif

}  // namespace brindlemoor::cli
