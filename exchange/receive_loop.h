#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

#include "exchange/udp_socket.h"

namespace brindlemoor {

// Datagrams taken from a socket in one system call.
inline constexpr std::size_t kReceiveBatchSize = 64;

// The one wait of every exchange: over the sockets of all its ways, taking
// datagrams in batches, passing over those longer than the protocol allows,
// and ending at a deadline however busy the network, or once a stop is asked
// for. The command exchange and the settings batch both receive through it.
class ReceiveLoop {
 public:
  using Clock = std::chrono::steady_clock;

  // Waits on `sockets` (made non-blocking here); a datagram is told with the
  // index of the socket it came in on.
  explicit ReceiveLoop(std::vector<UdpSocket*> sockets);

  // False when a socket could not be made non-blocking; it is waited on anyway.
  bool AllNonBlocking() const { return allNonBlocking_; }

  enum class Take { kMore, kEnough };
  struct Arrival {
    std::span<const std::uint8_t> bytes;
    Ipv4Endpoint from;
    std::size_t way = 0;  // index of the socket it came in on
    Clock::time_point at;
  };
  using Handler = std::function<Take(const Arrival&)>;

  enum class End {
    kEnough,    // the handler had what it waited for
    kDeadline,  // the deadline passed
    kStopped,   // a stop was asked for
    kNoSocket,  // every socket failed
  };
  // Work done while the wait goes on (requests sent at a pace): called with
  // the time before every wait and after every batch of datagrams, it does
  // what is due and tells when it is next due; none once it has no more.
  using Duty = std::function<std::optional<Clock::time_point>(Clock::time_point now)>;
  // Hands every datagram to `handler` until it has enough (the rest of the
  // datagrams taken with that one go to the next run), `deadline()` has
  // passed (asked again after every datagram, so that a reply may move it),
  // `stopRequested` (asked between receives and at least every few tens of
  // milliseconds) says so, or every socket has failed. A flood that never
  // lets a socket run dry still ends the wait at the deadline, and still
  // leaves `duty` its turns.
  End Run(const std::function<Clock::time_point()>& deadline, const Handler& handler,
          const std::function<bool()>& stopRequested = {}, const Duty& duty = {});

 private:
  std::vector<UdpSocket*> sockets_;
  std::vector<bool> failed_;
  bool allNonBlocking_ = true;
  UdpSocket::Batch batch_;
  // The batch's datagrams from here on are not handed out yet.
  std::size_t nextInBatch_ = 0;
  std::size_t batchWay_ = 0;
  Clock::time_point batchArrived_;
};

}  // namespace brindlemoor
