// Windows XP's kernel32 has no GetTickCount64, yet the static winpthreads that
// std::thread, std::mutex and std::condition_variable bring along import it, and
// the loader of XP refuses a program with an import it cannot find. This file
// defines the import's pointer itself, so that the linker takes no import from
// kernel32: the pointer leads to a function that calls the system's
// GetTickCount64 where there is one, and else extends GetTickCount to 64 bits
// from its first reading on (the runtime measures timeouts with it: only
// differences matter). The 64-bit atomic needs no libatomic on i686: it is
// one cmpxchg8b.
#include <windows.h>

#include <atomic>
#include <cstdint>

#include "winxp/tick_count_extension.h"

namespace {

using TickCount64Function = ULONGLONG(WINAPI*)();

// The last count handed out by the fallback, which it extends.
std::atomic<std::uint64_t> lastTickCount{0};

ULONGLONG WINAPI ExtendedTickCount() {
  std::uint64_t previous = lastTickCount.load();
  for (;;) {
    // Read after `previous`: a failed exchange reads both anew.
    const std::uint64_t now = brindlemoor::ExtendTickCount(previous, GetTickCount());
    if (lastTickCount.compare_exchange_weak(previous, now)) return now;
  }
}

TickCount64Function FindTickCount64() {
  const HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
  const FARPROC found = kernel != nullptr ? GetProcAddress(kernel, "GetTickCount64") : nullptr;
  return found != nullptr ? reinterpret_cast<TickCount64Function>(reinterpret_cast<void*>(found))
                          : ExtendedTickCount;
}

// Found on the first call; threads that race to it find the same function.
std::atomic<TickCount64Function> tickCount64{nullptr};

ULONGLONG WINAPI TickCount64() {
  TickCount64Function function = tickCount64.load(std::memory_order_acquire);
  if (function == nullptr) {
    function = FindTickCount64();
    tickCount64.store(function, std::memory_order_release);
  }
  return function();
}

}  // namespace

// The name under which calls through `__declspec(dllimport)` find the function.
#if defined(_WIN64)
#define BRINDLEMOOR_TICK_COUNT64_IMPORT "__imp_GetTickCount64"
#else
#define BRINDLEMOOR_TICK_COUNT64_IMPORT "__imp__GetTickCount64@0"
#endif
extern "C" TickCount64Function const brindlemoorTickCount64Import __asm__(
    BRINDLEMOOR_TICK_COUNT64_IMPORT) = TickCount64;
