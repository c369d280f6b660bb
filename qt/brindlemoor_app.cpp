#include "qt/brindlemoor_app.h"

#include <QCoreApplication>
#include <filesystem>

#include "config/language_setting.h"
#include "qt/brindlemoor_dlg.h"

namespace brindlemoor {

bool CBrindlemoorApp::InitInstance() {
  // Sockets need no start-up here.
  const int language = ReadLanguageCode(
      std::filesystem::path(QCoreApplication::applicationFilePath().toStdU16String()));
  qt::CBrindlemoorDlg dialog(language);
  dialog.exec();
  return false;
}

}  // namespace brindlemoor
