#pragma once

#include <QString>
#include <string_view>

#include "exchange/notifier.h"
#include "ui/message_box.h"

namespace brindlemoor::ui {

// Shows what an exchange reports as a message box over the window.
class MessageBoxNotifier : public Notifier {
 public:
  explicit MessageBoxNotifier(QWidget* parent) : parent_(parent) {}
  void Notify(std::string_view message) override {
    ShowMessage(parent_, QString::fromUtf8(message.data(), static_cast<qsizetype>(message.size())));
  }

 private:
  QWidget* parent_;
};

}  // namespace brindlemoor::ui
