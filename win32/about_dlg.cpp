/*
 * Runs the About box modally, so the call returns only once the box has closed.
 */
#include "win32/about_dlg.h"

#include "res/resource_ids.h"
#include "win32/window_support.h"

namespace brindlemoor::win32 {
namespace {

INT_PTR CALLBACK AboutProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG:
      PlaceOnScreen(dialog, GetWindow(dialog, GW_OWNER));
      return TRUE;
    case WM_COMMAND:
      // Escape and the title bar's close button also arrive as IDCANCEL, so they end the dialog
      // here too.
      if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) {
        EndDialog(dialog, LOWORD(wParam));
        return TRUE;
      }
      return FALSE;
    default:
      return FALSE;
  }
}

}  // namespace

void ShowAboutBox(HINSTANCE instance, HWND owner) {
  DialogBoxParamW(instance, MAKEINTRESOURCEW(res::IDD_ABOUTBOX), owner, AboutProc, 0);
}

}  // namespace brindlemoor::win32
