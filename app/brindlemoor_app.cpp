#include "app/brindlemoor_app.h"

#include <QCoreApplication>
#include <filesystem>

#include "app/language_setting.h"
#include "res/strings.h"
#include "ui/brindlemoor_dlg.h"
#include "ui/message_box.h"

#ifdef _WIN32
#include <winsock2.h>
#include <objbase.h>
#include <windows.h>

#include <string>
#endif

namespace brindlemoor {
namespace {

#ifdef _WIN32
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
  if (FAILED(CoCreateGuid(&identifier)) || StringFromGUID2(identifier, identifierText, 64) == 0) return;
  const std::wstring commandLine = std::wstring(L"/RestartByRestartManager:") + identifierText;
  registerRestart(commandLine.c_str(), 0);
}
#else
// Sockets need no start-up here.
struct SocketSupport {
  bool Started() const { return true; }
};
#endif

}  // namespace

bool CBrindlemoorApp::InitInstance() {
#ifdef _WIN32
  RegisterForRestart();
  // The per-user settings location; nothing is stored there.
  QCoreApplication::setOrganizationName(QStringLiteral("应用程序向导生成的本地应用程序"));
#endif
  const SocketSupport sockets;
  if (!sockets.Started()) {
    ui::ShowMessage(nullptr,
                    QString::fromUtf8(res::kSocketsInitFailed.data(),
                                      static_cast<qsizetype>(res::kSocketsInitFailed.size())));
    return false;
  }
  languageCode_ = ReadLanguageCode(
      std::filesystem::path(QCoreApplication::applicationFilePath().toStdU16String()));
  ui::CBrindlemoorDlg dialog(languageCode_);
  dialog.exec();
  return false;
}

}  // namespace brindlemoor
