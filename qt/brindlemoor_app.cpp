#include "qt/brindlemoor_app.h"

#include <QCoreApplication>
#include <filesystem>

#include "audit/audit_file.h"
#include "config/language_setting.h"
#include "presenter/profile_window_settings.h"
#include "qt/brindlemoor_dlg.h"
#include "res/messages.h"

namespace brindlemoor {

bool CBrindlemoorApp::InitInstance() {
  // Sockets need no start-up here.
  const std::filesystem::path executable(QCoreApplication::applicationFilePath().toStdU16String());
  const int language = ReadLanguageCode(executable);
  ProfileWindowSettings settings(ConfigPathBeside(executable));
  AuditLog auditLog(AuditProgram::kWindow, AppendToDefaultFile(), messages::AuditLogUnwritable);
  qt::CBrindlemoorDlg dialog(language, settings);
  dialog.RecordChanges(&auditLog);
  dialog.exec();
  return false;
}

}  // namespace brindlemoor
