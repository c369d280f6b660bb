#include "cli/console_start.h"

#ifdef _WIN32
#include <conio.h>
#include <windows.h>
#endif

namespace brindlemoor::cli {

bool StartedAloneOnConsole(int argc, unsigned long processesOnConsole, bool inputIsConsole) {
  return argc <= 1 && processesOnConsole == 1 && inputIsConsole;
}

#ifdef _WIN32

bool StartedAloneOnConsole(int argc) {
  DWORD processes[2];
  const DWORD count = GetConsoleProcessList(processes, 2);
  DWORD mode = 0;
  const bool inputIsConsole = GetConsoleMode(GetStdHandle(STD_INPUT_HANDLE), &mode) != FALSE;
  return StartedAloneOnConsole(argc, count, inputIsConsole);
}

void WaitForKey() { _getch(); }

#endif

}  // namespace brindlemoor::cli
