#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "exchange/notifier.h"

namespace brindlemoor {

// Keeps every message an exchange would show the user, in order.
class RecordingNotifier : public Notifier {
 public:
  void Notify(std::string_view message) override { messages.emplace_back(message); }
  std::vector<std::string> messages;
};

}  // namespace brindlemoor
