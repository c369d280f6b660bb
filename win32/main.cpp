/*
 * Runs the program to its end; exits 0 whatever InitInstance returns.
 */
#include <windows.h>

#include "win32/brindlemoor_app.h"

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
  brindlemoor::win32::CBrindlemoorApp app(instance);
  app.InitInstance();
  return 0;
}
