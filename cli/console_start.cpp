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
  // Looked up, not imported: ReactOS's export list, which
  // tests/xp-exports follows, counts it as missing on 32-bit XP. Without it
  // the program behaves as it does from a prompt.
  using ProcessListFunction = DWORD(WINAPI*)(LPDWORD, DWORD);
  const auto processList = reinterpret_cast<ProcessListFunction>(reinterpret_cast<void*>(
      GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "GetConsoleProcessList")));
  if (processList == nullptr) return false;
  DWORD processes[2];
  const DWORD count = processList(processes, 2);
  DWORD mode = 0;
  const bool inputIsConsole = GetConsoleMode(GetStdHandle(STD_INPUT_HANDLE), &mode) != FALSE;
  return StartedAloneOnConsole(argc, count, inputIsConsole);
}

void WaitForKey() { _getch(); }

#endif

}  // namespace brindlemoor::cli
