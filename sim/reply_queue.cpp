/*
 * Keeps timed replies in a binary heap whose front is the next to leave; a running number given on
 * push settles ties between equal due times.
 */
#include "sim/reply_queue.h"

#include <algorithm>
#include <utility>

namespace brindlemoor::sim {

void ReplyQueue::Push(PendingReply reply) {
  entries_.push_back({std::move(reply), nextSequence_++});
  std::push_heap(entries_.begin(), entries_.end(), LaterFirst{});
}

std::optional<PendingReply> ReplyQueue::PopDue(Clock::time_point now) {
  if (entries_.empty() || entries_.front().reply.due > now) return std::nullopt;
  // pop_heap only moves the earliest entry to the back; the reply is taken from there before
  // pop_back destroys it.
  std::pop_heap(entries_.begin(), entries_.end(), LaterFirst{});
  PendingReply reply = std::move(entries_.back().reply);
  entries_.pop_back();
  return reply;
}

}  // namespace brindlemoor::sim
