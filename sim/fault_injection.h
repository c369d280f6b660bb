#pragma once

#include <random>

#include "sim/fault_options.h"
#include "sim/multi_address_socket.h"
#include "sim/reply_queue.h"

namespace brindlemoor::sim {

// Turns each reply the simulated devices give into what a faulty network
// delivers: nothing, the reply changed, or the reply with datagrams around it.
// Lives on the simulator's thread; the simulator only calls it when some
// fault is asked for, so that its ordinary path stays as it is.
class FaultInjector {
 public:
  FaultInjector(FaultOptions faults, std::uint32_t seed);

  // Queues what goes out in place of `reply`.
  void Shape(PendingReply reply, ReplyQueue& queue);

  // Queues a stranger's answer to a set-configuration request, when asked for.
  void AnswerAsStranger(const MultiAddressSocket::Arrival& request, ReplyQueue& queue);

 private:
  void QueueJunkBefore(const PendingReply& reply, ReplyQueue& queue);

  FaultOptions faults_;
  std::mt19937 random_;
};

}  // namespace brindlemoor::sim
