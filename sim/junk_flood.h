#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <thread>

#include "exchange/udp_socket.h"

namespace brindlemoor::sim {

// Sends junk datagrams (every JunkKind in turn) at a steady rate, on a thread
// and a socket of its own, to whoever sent the simulator its latest request.
class JunkFlood {
 public:
  JunkFlood(unsigned ratePerSecond, std::uint32_t seed);
  ~JunkFlood();
  JunkFlood(const JunkFlood&) = delete;
  JunkFlood& operator=(const JunkFlood&) = delete;

  // Opens a socket on `source` (any port) and starts the thread.
  bool Start(std::uint32_t source, std::string* error);
  void Stop();

  // Where the junk goes from now on; nothing is sent before the first call.
  void Aim(Ipv4Endpoint target);

  std::uint64_t Sent() const { return sent_.load(std::memory_order_relaxed); }
  // How many were sent per second since the first aim, over the whole flood.
  double AchievedRate() const;

 private:
  void Run();

  unsigned rate_;
  std::uint32_t seed_;
  UdpSocket socket_;
  std::atomic<std::uint64_t> target_{0};  // address << 16 | port; 0 before the first aim
  std::atomic<std::uint64_t> sent_{0};
  std::atomic<std::int64_t> firstAimNs_{0};  // steady clock, 0 before the first aim
  std::atomic<std::int64_t> lastSendNs_{0};
  std::atomic<bool> stopping_{false};
  std::thread thread_;
};

}  // namespace brindlemoor::sim
