#pragma once

#include <QString>
#include <functional>

class QWidget;

namespace brindlemoor::qt {

// Every message the window shows goes through here: a modal warning box with
// one OK button, titled with the program's name; `detail`, when given, is a
// second line saying why. Tests install a handler to read and answer the
// boxes without a person.
void ShowMessage(QWidget* parent, const QString& text, const QString& detail = {});

using MessageBoxHandler =
    std::function<void(QWidget* parent, const QString& text, const QString& detail)>;
// Replaces the box; an empty handler restores it. Returns the previous one.
MessageBoxHandler SetMessageBoxHandler(MessageBoxHandler handler);

// The executable's file name without its extension.
QString ApplicationTitle();

}  // namespace brindlemoor::qt
