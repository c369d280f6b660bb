#pragma once

#include <windows.h>

#include <string>
#include <string_view>

namespace brindlemoor::win32 {

// Moves `window` to where it opens: centred over `over` (over the work area
// of its screen when null), kept on that screen by the presenter's rule.
void PlaceOnScreen(HWND window, HWND over);

// Disables both arrows of both flat scroll bars of `window`.
void DisableFlatScrollArrows(HWND window);

// The full path of the running executable.
std::wstring ExecutablePath();

// The executable's file name without its extension: the title of message boxes.
std::wstring ApplicationTitle();

// A string of the string table.
std::wstring LoadText(HINSTANCE instance, int id);

// A warning box over `owner`; `utf8Detail`, when not empty, is a second line.
void ShowWarning(HWND owner, std::string_view utf8Text, std::string_view utf8Detail);

}  // namespace brindlemoor::win32
