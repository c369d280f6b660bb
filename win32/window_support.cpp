/*
 * Window helpers on top of the Win32 API: placement, scroll bars, string resources and message
 * boxes. Placement gathers the frame and screen rectangles here and leaves the choice of position
 * to PlaceWindow. A warning box takes its title from the executable's path, read anew for each
 * box.
 */
#include "win32/window_support.h"

#include "presenter/window_placement.h"
#include "text/utf16_text.h"

namespace brindlemoor::win32 {
namespace {

// Turns edges into position and size: left 100 and right 500 give x 100 and width 400.
PixelRect ToPixelRect(const RECT& rect) {
  return {rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top};
}

}  // namespace

void PlaceOnScreen(HWND window, HWND over) {
  MONITORINFO monitor{};
  // GetMonitorInfoW fails unless the size is set before the call.
  monitor.cbSize = sizeof monitor;
  GetMonitorInfoW(MonitorFromWindow(over ? over : window, MONITOR_DEFAULTTONEAREST), &monitor);
  RECT frame{};
  GetWindowRect(window, &frame);
  RECT centreOn = monitor.rcWork;
  if (over) GetWindowRect(over, &centreOn);
  const PixelPoint topLeft = PlaceWindow(frame.right - frame.left, frame.bottom - frame.top,
                                         ToPixelRect(centreOn), ToPixelRect(monitor.rcWork));
  SetWindowPos(window, nullptr, topLeft.x, topLeft.y, 0, 0,
               SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void DisableFlatScrollArrows(HWND window) {
  // Looked up by name: every comctl32 from 4.71 on (Windows XP's 5.82
  // included) exports it, but mingw-w64's i686 import library lacks it.
  using EnableFlatScrollBarFunction = BOOL(WINAPI*)(HWND, int, UINT);
  const auto enable = reinterpret_cast<EnableFlatScrollBarFunction>(reinterpret_cast<void*>(
      GetProcAddress(GetModuleHandleW(L"comctl32.dll"), "FlatSB_EnableScrollBar")));
  if (enable) enable(window, SB_BOTH, ESB_DISABLE_BOTH);
}

std::wstring ExecutablePath() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    // A truncated path returns the full buffer size, so only a smaller length proves it complete;
    // otherwise the buffer doubles, from 260 to 520 and on. Failure returns 0 and yields an empty
    // path.
    if (length < path.size()) {
      path.resize(length);
      return path;
    }
    path.resize(path.size() * 2);
  }
}

std::wstring ApplicationTitle() {
  const std::wstring path = ExecutablePath();
  const std::size_t slash = path.find_last_of(L"\\/");
  std::wstring name = slash == std::wstring::npos ? path : path.substr(slash + 1);
  const std::size_t dot = name.rfind(L'.');
  // Only the last extension goes: "a.b.exe" becomes "a.b", while ".exe" stays whole.
  if (dot != std::wstring::npos && dot > 0) name.resize(dot);
  return name;
}

std::wstring LoadText(HINSTANCE instance, int id) {
  const wchar_t* text = nullptr;
  // With no buffer, LoadStringW gives the resource's own text in place.
  const int length =
      LoadStringW(instance, static_cast<UINT>(id), reinterpret_cast<LPWSTR>(&text), 0);
  // Resource strings are stored with a length and need no terminator, so the copy must use
  // `length`.
  return length > 0 ? std::wstring(text, static_cast<std::size_t>(length)) : std::wstring();
}

void ShowWarning(HWND owner, std::string_view utf8Text, std::string_view utf8Detail) {
  std::wstring text = Widen(utf8Text);
  if (!utf8Detail.empty()) text += L"\n" + Widen(utf8Detail);
  MessageBoxW(owner, text.c_str(), ApplicationTitle().c_str(), MB_ICONWARNING | MB_OK);
}

}  // namespace brindlemoor::win32
