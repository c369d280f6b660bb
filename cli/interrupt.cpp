#include "cli/interrupt.h"

#include <algorithm>
#include <atomic>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#endif

#include "cli/cli_commands.h"

namespace brindlemoor::cli {
namespace {

// The only things the handlers touch besides ending the process: a lock-free
// atomic, which a signal handler may use, and what wakes a wait.
std::atomic<int> interrupts{0};
static_assert(std::atomic<int>::is_always_lock_free);

#ifdef _WIN32
HANDLE stopEvent = nullptr;  // set by the first interrupt

// Runs on a thread of its own, which the system starts for the event.
BOOL WINAPI OnConsoleEvent(DWORD event) {
  if (interrupts.fetch_add(1) > 0) TerminateProcess(GetCurrentProcess(), kExitInterrupted);
  SetEvent(stopEvent);
  if (event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT) {
    // Returning would end the program at once; the system gives it a few
    // seconds to write what it has, and ends it when the main thread is done.
    Sleep(INFINITE);
  }
  return TRUE;
}
#else
// A byte written here by the first interrupt wakes a wait at once, even one
// that had not begun when the signal came.
int wakeRead = -1;
int wakeWrite = -1;

extern "C" void OnSignal(int) {
  if (interrupts.fetch_add(1) > 0) _exit(kExitInterrupted);
  const int savedErrno = errno;  // the interrupted code may be about to read it
  const char byte = 0;
  [[maybe_unused]] const ssize_t written = write(wakeWrite, &byte, 1);
  errno = savedErrno;
}
#endif

}  // namespace

void CatchInterrupts() {
#ifdef _WIN32
  stopEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
#else
  int ends[2];
  if (pipe2(ends, O_CLOEXEC | O_NONBLOCK) == 0) {
    wakeRead = ends[0];
    wakeWrite = ends[1];
  }
  struct sigaction action {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
#endif
}

bool Interrupted() { return interrupts.load() > 0; }

void WaitUnlessInterrupted(std::chrono::steady_clock::time_point until) {
  using std::chrono::milliseconds;
  while (!Interrupted()) {
    const auto left = std::chrono::ceil<milliseconds>(until - std::chrono::steady_clock::now());
    if (left.count() <= 0) return;
    const auto step = static_cast<int>(std::min<milliseconds::rep>(left.count(), 3'600'000));
#ifdef _WIN32
    WaitForSingleObject(stopEvent, static_cast<DWORD>(step));
#else
    pollfd wake{wakeRead, POLLIN, 0};
    poll(&wake, 1, step);  // an interrupted poll, as a failed one, goes round again
#endif
  }
}

}  // namespace brindlemoor::cli
