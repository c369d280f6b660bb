/*
 * Delivers settings to many devices in parallel over a few shared sockets. Open groups the
 * deliveries by adapter, gives each group a socket and queues what can be sent. Run then repeats
 * three steps: start queued deliveries, resend or give up overdue ones, and receive until
 * something settles, a deadline passes or a stop is asked for. A delivery moves from pending_ to
 * waiting_ and leaves through Settle, which records its outcome and frees the addresses it held in
 * awaited_. Open must succeed before Run, and the outcomes are taken last.
 */
#include "exchange/settings_batch.h"

#include <algorithm>
#include <functional>
#include <list>
#include <unordered_map>

#include "exchange/exchange_socket.h"
#include "exchange/receive_loop.h"
#include "exchange/reply_intake.h"
#include "exchange/udp_socket.h"
#include "protocol/packet.h"

namespace brindlemoor {
namespace {

using Clock = std::chrono::steady_clock;

// The sockets of the batch: one per adapter the deliveries go through.
struct Way {
  std::optional<NetworkAdapter> adapter;
  UdpSocket socket;
  std::optional<WayFailure> failure;  // why it could not be opened
};

// A way without an adapter passes null. Broadcast stays off because each request goes to one
// device's address.
std::optional<WayFailure> OpenWay(Way& way) {
  return OpenExchangeSocket(way.socket, way.adapter ? &*way.adapter : nullptr,
                            /*broadcast=*/false);
}

// An address as heard through one way.
std::uint64_t KeyOf(std::size_t way, std::uint32_t address) {
  return (static_cast<std::uint64_t>(way) << 32) | address;
}

// Deliveries are known by their index throughout: outcomes_, wayOf_, deadline_ and attempts_ run
// parallel to deliveries_. The deliveries, options and progress callback are only referred to, so
// they must outlive the batch.
class Batch {
 public:
  Batch(std::span<const SettingsDelivery> deliveries, const SettingsBatchOptions& options,
        const std::function<void(std::size_t)>& progress)
      : deliveries_(deliveries),
        options_(options),
        progress_(progress),
        outcomes_(deliveries.size()),
        wayOf_(deliveries.size()),
        deadline_(deliveries.size()),
        attempts_(deliveries.size(), 0) {}

  // False with `failure` set when no way could be opened.
  bool Open(std::optional<WayFailure>& failure) {
    for (std::size_t i = 0; i < deliveries_.size(); ++i) {
      const auto& adapter = deliveries_[i].adapter;
      // Deliveries with an equal adapter share one way, and those with none share another. Ways
      // are kept by index, not by pointer, because ways_ may move its elements as it grows.
      auto way = std::find_if(ways_.begin(), ways_.end(),
                              [&](const Way& w) { return w.adapter == adapter; });
      if (way == ways_.end()) way = ways_.insert(ways_.end(), Way{adapter, UdpSocket(), {}});
      wayOf_[i] = static_cast<std::size_t>(way - ways_.begin());
    }
    for (Way& way : ways_) way.failure = OpenWay(way);
    const bool anyOpen =
        std::any_of(ways_.begin(), ways_.end(), [](const Way& way) { return way.socket.IsOpen(); });
    // An empty batch has no ways and is no failure: Run then finds nothing to wait for and ends at
    // once.
    if (!anyOpen && !ways_.empty()) {
      failure = ways_.front().failure;
      return false;
    }
    // One adapter failing does not hold up the others. Its deliveries settle here with the reason,
    // before Run starts, so progress may already be called during Open.
    for (std::size_t i = 0; i < deliveries_.size(); ++i) {
      if (!ways_[wayOf_[i]].socket.IsOpen()) {
        Settle(i, {DeliveryResult::kNotSent, ways_[wayOf_[i]].failure});
      } else {
        pending_.push_back(i);
      }
    }
    return true;
  }

  void Run() {
    std::vector<UdpSocket*> sockets;
    // Ways that failed to open are listed too, so that a position here equals the index in wayOf_.
    // TakeReply relies on this when it looks up arrival.way. The pointers stay valid because ways_
    // no longer grows.
    for (Way& way : ways_) sockets.push_back(&way.socket);
    ReceiveLoop loop(std::move(sockets));
    const std::function<bool()>& stopRequested = options_.stopRequested;
    const std::function<bool()> noStop;
    while (true) {
      // Looked at before anything is sent, so that nothing leaves once a
      // stop has been seen.
      if (!interrupted_ && stopRequested && stopRequested()) interrupted_ = true;
      if (!interrupted_) StartWhatMayStart();
      // With parallel at least 1, nothing waiting means nothing is left to start either: a pending
      // delivery is held back only by one that waits. After a stop, pending ones may remain and
      // are settled below the loop.
      if (waiting_.empty()) break;
      ResendOrGiveUpOverdue();
      // Giving up may have freed places and addresses, so go back and start others before
      // receiving.
      if (waiting_.empty()) continue;
      // The receive callback compares against this count to see whether an arrival settled
      // something; replies that settle nothing keep the loop receiving.
      const std::size_t settledBefore = settled_;
      const auto end = loop.Run(
          [&] {
            auto next = Clock::time_point::max();
            // The wait ends at the earliest deadline, so that one overdue request is handled while
            // the others keep waiting.
            for (const std::size_t i : waiting_) next = std::min(next, deadline_[i]);
            return next;
          },
          [&](const ReceiveLoop::Arrival& arrival) {
            TakeReply(arrival);
            // A settled delivery may let another start.
            return settled_ != settledBefore ? ReceiveLoop::Take::kEnough
                                             : ReceiveLoop::Take::kMore;
          },
          interrupted_ ? noStop : stopRequested);
      // From here on the loop gets noStop. The stop request would otherwise end each further
      // receive at once, and the requests already out would not get their remaining time.
      if (end == ReceiveLoop::End::kStopped) interrupted_ = true;
      if (end == ReceiveLoop::End::kNoSocket) {
        // Works on a copy, because Settle removes entries from waiting_.
        for (const std::size_t i : std::vector<std::size_t>(waiting_))
          Settle(i, {DeliveryResult::kNoAnswer, {}});
      }
    }
    // Asked to stop: what never went out stays unsent.
    for (const std::size_t i : pending_) Settle(i, {DeliveryResult::kInterrupted, {}});
    pending_.clear();
  }

  std::vector<DeliveryOutcome> TakeOutcomes() { return std::move(outcomes_); }

 private:
  // Pairs the target and the requested static address with the way, for both the key calculation
  // and the check of a reply, so the two cannot disagree about who may answer.
  AwaitedAnswer AwaitedOf(std::size_t i) const {
    return {deliveries_[i].target, deliveries_[i].requestedStaticAddress, std::nullopt, wayOf_[i]};
  }

  // The addresses a delivery's answer may come from, each through its way.
  std::vector<std::uint64_t> KeysOf(std::size_t i) const {
    std::vector<std::uint64_t> keys;
    for (const std::uint32_t address : AnsweringAddresses(AwaitedOf(i)))
      keys.push_back(KeyOf(wayOf_[i], address));
    return keys;
  }

  // Goes through the queue in order but skips blocked deliveries, so one conflict does not hold up
  // those behind it. A delivery whose send fails at once has left waiting_ again when the limit is
  // next tested, and its place goes to another.
  void StartWhatMayStart() {
    for (auto it = pending_.begin(); it != pending_.end() && waiting_.size() < options_.parallel;) {
      const std::size_t i = *it;
      const auto keys = KeysOf(i);
      // Waits while another request may be answered from one of its addresses.
      if (std::any_of(keys.begin(), keys.end(), [&](auto key) { return awaited_.contains(key); })) {
        ++it;
        continue;
      }
      it = pending_.erase(it);
      // Addresses are claimed before sending, because a failed Send settles the delivery and
      // releases them. Claiming afterwards would leave them taken for good.
      for (const auto key : keys) awaited_[key] = i;
      waiting_.push_back(i);
      Send(i);
    }
  }

  // Used for first and repeated attempts alike; each one gets a full new waiting time. With 2
  // attempts and 1000 ms of silence, a mute device is asked at about 0 and 1000 ms and given up at
  // about 2000 ms.
  void Send(std::size_t i) {
    ++attempts_[i];
    deadline_[i] = Clock::now() + options_.silence;
    const auto request = EncodePacket(CMD_SET_CONFIG, deliveries_[i].record);
    if (!ways_[wayOf_[i]].socket.SendTo(request, {deliveries_[i].target, DEVICE_PORT})) {
      // Sent to the device's own address through its own way: nothing more to name.
      Settle(i, {DeliveryResult::kNotSent, WayFailure{WayStage::kSend, LastSocketErrorCode()}});
    }
  }

  // Once interrupted, nothing new goes out: an overdue request gives up.
  void ResendOrGiveUpOverdue() {
    const auto now = Clock::now();
    // A copy again, since both a failed Send and giving up shorten waiting_.
    const std::vector<std::size_t> waiting = waiting_;
    for (const std::size_t i : waiting) {
      if (now < deadline_[i]) continue;
      if (!interrupted_ && attempts_[i] < options_.attempts) {
        Send(i);
      } else {
        Settle(i, {DeliveryResult::kNoAnswer, {}});
      }
    }
  }

  void TakeReply(const ReceiveLoop::Arrival& arrival) {
    const std::uint32_t from = arrival.from.address;
    const auto awaited = awaited_.find(KeyOf(arrival.way, from));
    if (awaited == awaited_.end()) return;  // late, or not ours
    const std::size_t i = awaited->second;
    const auto result = TakeSetResult(arrival.bytes, from, arrival.way, AwaitedOf(i));
    // A datagram from the right address that yields no result leaves the delivery waiting, with
    // its deadline unchanged.
    if (!result) return;
    Settle(i, {*result != 0 ? DeliveryResult::kAccepted : DeliveryResult::kRefused, {}});
  }

  // The one place where a delivery ends; it must run once for each, or settled_ would count too
  // many. One that never started is not in waiting_ and holds no addresses, so only its outcome is
  // recorded.
  void Settle(std::size_t i, DeliveryOutcome outcome) {
    outcomes_[i] = std::move(outcome);
    if (const auto it = std::find(waiting_.begin(), waiting_.end(), i); it != waiting_.end()) {
      waiting_.erase(it);
      // KeysOf depends only on the delivery and its way, neither of which changes during Run, so
      // it gives the same keys that were claimed at the start.
      for (const auto key : KeysOf(i)) awaited_.erase(key);
    }
    ++settled_;
    if (progress_) progress_(settled_);
  }

  std::span<const SettingsDelivery> deliveries_;
  const SettingsBatchOptions& options_;
  const std::function<void(std::size_t)>& progress_;
  std::vector<DeliveryOutcome> outcomes_;
  std::vector<std::size_t> wayOf_;
  std::vector<Clock::time_point> deadline_;
  std::vector<int> attempts_;
  std::vector<Way> ways_;
  std::list<std::size_t> pending_;
  std::vector<std::size_t> waiting_;
  std::unordered_map<std::uint64_t, std::size_t> awaited_;
  std::size_t settled_ = 0;
  bool interrupted_ = false;
};

}  // namespace

std::vector<DeliveryOutcome> DeliverSettings(std::span<const SettingsDelivery> deliveries,
                                             const SettingsBatchOptions& options,
                                             const std::function<void(std::size_t)>& progress,
                                             std::optional<WayFailure>& failure) {
  // Declared before the batch so that it is destroyed after it: the sockets must be closed before
  // the library is released.
  SocketLibrary library;
  Batch batch(deliveries, options, progress);
  // Default outcomes read kNotSent, which holds here because nothing was sent.
  if (!batch.Open(failure)) return std::vector<DeliveryOutcome>(deliveries.size());
  batch.Run();
  return batch.TakeOutcomes();
}

}  // namespace brindlemoor
