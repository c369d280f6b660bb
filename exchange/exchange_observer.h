#pragma once

#include <chrono>

namespace brindlemoor {

// Follows a running exchange from the thread it runs on, and may ask it to
// stop: a window that keeps its own thread free shows the progress and offers
// Stop with it.
class ExchangeObserver {
 public:
  virtual ~ExchangeObserver() = default;
  // A request has left; its replies are awaited now.
  virtual void OnRequestSent() {}
  // A reply of the exchange arrived.
  virtual void OnReply(std::chrono::steady_clock::time_point /*arrived*/) {}
  // Asked between receives: true ends the exchange with what it has.
  virtual bool StopRequested() const = 0;
};

}  // namespace brindlemoor
