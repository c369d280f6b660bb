#pragma once

#include <windows.h>

namespace brindlemoor::win32 {

// The About box (template 100), modal, centred over `owner`.
void ShowAboutBox(HINSTANCE instance, HWND owner);

}  // namespace brindlemoor::win32
