// Before windows.h, which would otherwise bring the older winsock.h.
#include <winsock2.h>

#include "win32/brindlemoor_app.h"

#include <commctrl.h>
#include <objbase.h>

#include <filesystem>
#include <string>

#include "audit/audit_file.h"
#include "presenter/profile_window_settings.h"
#include "res/messages.h"
#include "res/resource_ids.h"
#include "win32/brindlemoor_dlg.h"
#include "win32/window_support.h"

namespace brindlemoor::win32 {
namespace {

// Socket support for the whole run: Windows Sockets exactly version 1.1.
class SocketSupport {
 public:
  SocketSupport() {
    WSADATA data;
    started_ = WSAStartup(MAKEWORD(1, 1), &data) == 0;
    if (started_ && data.wVersion != MAKEWORD(1, 1)) {
      WSACleanup();
      started_ = false;
    }
  }
  ~SocketSupport() {
    if (started_) WSACleanup();
  }
  SocketSupport(const SocketSupport&) = delete;
  SocketSupport& operator=(const SocketSupport&) = delete;
  bool Started() const { return started_; }

 private:
  bool started_ = false;
};

// Lets Windows start the program again after a crash, a hang or an update
// that closed it. The call exists from Windows Vista on, so it is looked up.
void RegisterForRestart() {
  using RegisterApplicationRestartFunction = HRESULT(WINAPI*)(PCWSTR, DWORD);
  const HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
  const auto registerRestart = reinterpret_cast<RegisterApplicationRestartFunction>(
      reinterpret_cast<void*>(GetProcAddress(kernel, "RegisterApplicationRestart")));
  if (!registerRestart) return;
  GUID identifier;
  wchar_t identifierText[64] = {};
  if (FAILED(CoCreateGuid(&identifier)) || StringFromGUID2(identifier, identifierText, 64) == 0) {
    return;
  }
  const std::wstring commandLine = std::wstring(L"/RestartByRestartManager:") + identifierText;
  registerRestart(commandLine.c_str(), 0);
}

// config.ini in the executable's own directory, never the working directory.
std::wstring ConfigPath() {
  std::wstring path = ExecutablePath();
  path.resize(path.find_last_of(L"\\/") + 1);
  return path + L"config.ini";
}

int ReadLanguage() {
  return static_cast<int>(GetPrivateProfileIntW(L"System", L"Language", 0, ConfigPath().c_str()));
}

}  // namespace

bool CBrindlemoorApp::InitInstance() {
  INITCOMMONCONTROLSEX controls{sizeof controls, ICC_LISTVIEW_CLASSES};
  InitCommonControlsEx(&controls);
  RegisterForRestart();
  const SocketSupport sockets;
  if (!sockets.Started()) {
    MessageBoxW(nullptr, LoadText(instance_, res::IDP_SOCKETS_INIT_FAILED).c_str(),
                ApplicationTitle().c_str(), MB_ICONWARNING | MB_OK);
    return false;
  }
  AuditLog auditLog(AuditProgram::kWindow, AppendToDefaultFile(), messages::AuditLogUnwritable);
  ProfileWindowSettings settings{std::filesystem::path(ConfigPath())};
  CBrindlemoorDlg dialog(instance_, ReadLanguage(), settings);
  dialog.RecordChanges(&auditLog);
  dialog.DoModal();
  return false;
}

}  // namespace brindlemoor::win32
