#pragma once

#include <windows.h>

namespace brindlemoor::win32 {

// The program: Windows Sockets, restart registration, the language setting
// and the main window, which runs until it closes.
class CBrindlemoorApp {
 public:
  explicit CBrindlemoorApp(HINSTANCE instance) : instance_(instance) {}

  // Runs the main window; false, since the program ends when it closes.
  bool InitInstance();

 private:
  HINSTANCE instance_;
};

}  // namespace brindlemoor::win32
