#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <vector>

#include "exchange/udp_socket.h"

namespace brindlemoor::sim {

using Clock = std::chrono::steady_clock;

struct PendingReply {
  Clock::time_point due;
  std::vector<std::uint8_t> bytes;
  std::uint32_t source = 0;  // local address to send from; 0 lets the system choose
  Ipv4Endpoint to;
};

// Replies waiting for their moment, earliest first; replies due at the same
// moment leave in the order they came.
class ReplyQueue {
 public:
  void Push(PendingReply reply);
  bool Empty() const { return entries_.empty(); }
  // Only when not empty.
  Clock::time_point NextDue() const { return entries_.front().reply.due; }
  // The earliest reply if it is due by `now`.
  std::optional<PendingReply> PopDue(Clock::time_point now);

 private:
  struct Entry {
    PendingReply reply;
    std::uint64_t sequence;
  };
  struct LaterFirst {
    bool operator()(const Entry& a, const Entry& b) const {
      return a.reply.due != b.reply.due ? a.reply.due > b.reply.due : a.sequence > b.sequence;
    }
  };
  std::vector<Entry> entries_;  // a heap ordered by LaterFirst
  std::uint64_t nextSequence_ = 0;
};

}  // namespace brindlemoor::sim
