#include "exchange/receive_loop.h"

#include <algorithm>
#include <utility>

#include "exchange/reply_intake.h"
#include "protocol/packet.h"

namespace brindlemoor {
namespace {

// How often a wait looks for a stop, so that one ends it at once.
constexpr std::chrono::milliseconds kStopCheckInterval{20};

}  // namespace

// Each slot is one byte larger than the largest datagram the protocol
// allows, so that a longer one is recognised even where the platform does
// not flag it.
ReceiveLoop::ReceiveLoop(std::vector<UdpSocket*> sockets)
    : sockets_(std::move(sockets)),
      failed_(sockets_.size(), false),
      batch_(kReceiveBatchSize, kMaxDatagramSize + 1) {
  for (UdpSocket* socket : sockets_) {
    if (!socket->SetNonBlocking()) allNonBlocking_ = false;
  }
}

ReceiveLoop::End ReceiveLoop::Run(const std::function<Clock::time_point()>& deadline,
                                  const Handler& handler,
                                  const std::function<bool()>& stopRequested, const Duty& duty) {
  const auto stop = [&] { return stopRequested && stopRequested(); };
  std::optional<Clock::time_point> dutyDue;
  if (duty) dutyDue = Clock::now();
  const auto serve = [&](Clock::time_point now) {
    if (dutyDue && now >= *dutyDue) dutyDue = duty(now);
  };
  // What the last run left of its batch when it had enough comes first.
  while (nextInBatch_ < batch_.Size()) {
    const std::size_t d = nextInBatch_++;
    const UdpSocket::Datagram& datagram = batch_.At(d);
    if (!IsWithinProtocolSize(datagram)) continue;
    const Arrival arrival{batch_.BytesAt(d), datagram.from, batchWay_, batchArrived_};
    if (handler(arrival) == Take::kEnough) return End::kEnough;
  }
  std::vector<UdpSocket*> waiting;
  std::vector<std::size_t> wayOf;
  std::vector<bool> readable;
  while (true) {
    waiting.clear();
    wayOf.clear();
    for (std::size_t way = 0; way < sockets_.size(); ++way) {
      if (failed_[way]) continue;
      waiting.push_back(sockets_[way]);
      wayOf.push_back(way);
    }
    if (waiting.empty()) return End::kNoSocket;
    if (stop()) return End::kStopped;
    serve(Clock::now());
    const auto now = Clock::now();
    if (now >= deadline()) return End::kDeadline;
    auto wait = std::chrono::ceil<std::chrono::milliseconds>(deadline() - now);
    if (stopRequested) wait = std::min(wait, kStopCheckInterval);
    if (dutyDue) {
      wait = std::min(wait, std::max(std::chrono::milliseconds(0),
                                     std::chrono::ceil<std::chrono::milliseconds>(*dutyDue - now)));
    }
    const auto ready = UdpSocket::WaitAnyReadable(waiting, wait, readable);
    if (ready == UdpSocket::Wait::kError) return End::kNoSocket;
    if (ready == UdpSocket::Wait::kTimeout) continue;

    for (std::size_t i = 0; i < waiting.size(); ++i) {
      if (!readable[i]) continue;
      while (true) {
        const auto status = waiting[i]->ReceiveBatch(batch_);
        if (status == UdpSocket::Receive::kError) {
          // A way that fails (its adapter gone, say) leaves the others waiting.
          failed_[wayOf[i]] = true;
          break;
        }
        if (status == UdpSocket::Receive::kNothing) break;
        const auto arrived = Clock::now();
        batchWay_ = wayOf[i];
        batchArrived_ = arrived;
        for (nextInBatch_ = 0; nextInBatch_ < batch_.Size();) {
          const std::size_t d = nextInBatch_++;
          const UdpSocket::Datagram& datagram = batch_.At(d);
          if (!IsWithinProtocolSize(datagram)) continue;
          const Arrival arrival{batch_.BytesAt(d), datagram.from, wayOf[i], arrived};
          if (handler(arrival) == Take::kEnough) return End::kEnough;
        }
        if (stop()) return End::kStopped;
        serve(Clock::now());
        if (arrived >= deadline()) return End::kDeadline;
      }
    }
  }
}

}  // namespace brindlemoor
