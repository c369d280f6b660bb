#pragma once

#include <QString>
#include <QStringList>
#include <functional>

class QWidget;

namespace brindlemoor::qt {

// Every save dialog the window shows goes through here: the platform's modal
// one over `parent`, offering `filters` ("CSV (*.csv)"), with
// `*selectedFilter` chosen at first and set to the one the user chose. The
// chosen path, or an empty one when the user cancelled. Tests install a
// handler to answer without a person.
QString AskSaveFileName(QWidget* parent, const QStringList& filters, QString* selectedFilter);

using SaveDialogHandler =
    std::function<QString(QWidget* parent, const QStringList& filters, QString* selectedFilter)>;
// Replaces the dialog; an empty handler restores it. Returns the previous one.
SaveDialogHandler SetSaveDialogHandler(SaveDialogHandler handler);

}  // namespace brindlemoor::qt
