#pragma once

#include <ostream>
#include <string_view>

#include "exchange/notifier.h"

namespace brindlemoor::cli {

// Shows what an exchange reports as one line on a stream, at once, so that it
// appears even while the exchange still waits for replies.
class StreamNotifier : public Notifier {
 public:
  explicit StreamNotifier(std::ostream& stream) : stream_(stream) {}
  void Notify(std::string_view message) override { stream_ << message << std::endl; }

 private:
  std::ostream& stream_;
};

}  // namespace brindlemoor::cli
