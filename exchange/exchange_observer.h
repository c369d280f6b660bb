#pragma once

#include <chrono>
#include <cstdint>

namespace brindlemoor {

// Follows a running exchange from the thread it runs on, and may ask it to
// stop: a window that keeps its own thread free shows the progress and offers
// Stop with it.
class ExchangeObserver {
 public:
  virtual ~ExchangeObserver() = default;
  // A request has left; its replies are awaited now.
  virtual void OnRequestSent() {}
  // `sent` of the `total` requests to a scan's address ranges have left.
  virtual void OnRangeRequestsSent(std::uint64_t /*sent*/, std::uint64_t /*total*/) {}
  // A reply of the exchange arrived.
  virtual void OnReply(std::chrono::steady_clock::time_point /*arrived*/) {}
  // Asked between receives: true ends the exchange with what it has.
  virtual bool StopRequested() const = 0;
};

}  // namespace brindlemoor
