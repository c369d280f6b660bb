/*
 * Reads the language setting and runs the main window, with an audit log attached, until it
 * closes.
 */
#include "qt/brindlemoor_app.h"

#include <QCoreApplication>
#include <filesystem>

#include "audit/audit_file.h"
#include "config/language_setting.h"
#include "qt/brindlemoor_dlg.h"
#include "res/messages.h"

namespace brindlemoor {

bool CBrindlemoorApp::InitInstance() {
  // Sockets need no start-up here.
  const int language = ReadLanguageCode(
      std::filesystem::path(QCoreApplication::applicationFilePath().toStdU16String()));
  // Declared before the dialog and so destroyed after it: the dialog keeps a pointer to it.
  AuditLog auditLog(AuditProgram::kWindow, AppendToDefaultFile(), messages::AuditLogUnwritable);
  qt::CBrindlemoorDlg dialog(language);
  dialog.RecordChanges(&auditLog);
  dialog.exec();
  return false;
}

}  // namespace brindlemoor
