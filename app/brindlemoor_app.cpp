#include "app/brindlemoor_app.h"

#include <QCoreApplication>
#include <filesystem>

#include "app/language_setting.h"
#include "res/strings.h"
#include "ui/brindlemoor_dlg.h"
#include "ui/message_box.h"

#ifdef _WIN32
#include <winsock2.h>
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
#else
// Sockets need no start-up here.
struct SocketSupport {
  bool Started() const { return true; }
};
#endif

}  // namespace

bool CBrindlemoorApp::InitInstance() {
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
