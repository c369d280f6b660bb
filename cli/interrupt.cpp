#include "cli/interrupt.h"

#include <atomic>

#ifdef _WIN32
#include <windows.h>
#else
#include <signal.h>
#include <unistd.h>
#endif

#include "cli/cli_commands.h"

namespace brindlemoor::cli {
namespace {

// The only thing the handlers touch besides ending the process: a lock-free
// atomic, which a signal handler may use.
std::atomic<int> interrupts{0};
static_assert(std::atomic<int>::is_always_lock_free);

#ifdef _WIN32
// Runs on a thread of its own, which the system starts for the event.
BOOL WINAPI OnConsoleEvent(DWORD event) {
  if (interrupts.fetch_add(1) > 0) TerminateProcess(GetCurrentProcess(), kExitInterrupted);
  if (event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT) {
    // Returning would end the program at once; the system gives it a few
    // seconds to write what it has, and ends it when the main thread is done.
    Sleep(INFINITE);
  }
  return TRUE;
}
#else
extern "C" void OnSignal(int) {
  if (interrupts.fetch_add(1) > 0) _exit(kExitInterrupted);
}
#endif

}  // namespace

void CatchInterrupts() {
#ifdef _WIN32
  SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
#else
  struct sigaction action {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
#endif
}

bool Interrupted() { return interrupts.load() > 0; }

}  // namespace brindlemoor::cli
