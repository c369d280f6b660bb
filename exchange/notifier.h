#pragma once

#include <string_view>

namespace brindlemoor {

// Where an exchange reports what the user must see while it runs: a message
// box in the window, a line on stderr in the command-line tool.
class Notifier {
 public:
  virtual ~Notifier() = default;
  virtual void Notify(std::string_view message) = 0;
};

}  // namespace brindlemoor
