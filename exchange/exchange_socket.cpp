#include "exchange/exchange_socket.h"

#include <algorithm>
#include <array>
#include <functional>
#include <string>

#include "protocol/ipv4_text.h"
#include "protocol/packet.h"

namespace brindlemoor {
std::optional<WayFailure> OpenExchangeSocket(UdpSocket& socket, const NetworkAdapter* adapter,
                                             bool broadcast, int* grantedBuffer) {
  WayFailure failure;
  if (adapter) failure.adapter = *adapter;
  if (!socket.Open()) {
    failure.systemError = LastSocketErrorCode();
    return failure;
  }
  if (broadcast) socket.EnableBroadcast();
  // Without it a unicast follows the routes, which may lead out of another
  // adapter than the one the device was found through. Older systems lack
  // the option; the routes then choose.
  if (adapter && !broadcast) socket.SendUnicastThrough(adapter->interfaceIndex);
  const int granted = socket.EnlargeReceiveBuffer(kReceiveBufferRequest);
  if (grantedBuffer) *grantedBuffer = granted;
  if (!socket.Bind({adapter ? adapter->address : 0, LOCAL_PORT})) {
    failure.stage = WayStage::kBind;
    failure.systemError = LastSocketErrorCode();
    socket.Close();
    return failure;
  }
  return std::nullopt;
}

CNetProcApp::CNetProcApp(ExchangeTiming timing) : timing_(timing) {
  if (!library_.Started()) notices_.push_back(ExchangeNotice::kSocketLibraryNotStarted);
}

std::optional<WayFailure> CNetProcApp::OpenWay(Way& way) {
  int granted = 0;
  auto failure = OpenExchangeSocket(way.socket, way.adapter ? &*way.adapter : nullptr,
                                    broadcast_ && way.carriesTarget, &granted);
  if (receiveBufferBytes_ == 0) receiveBufferBytes_ = granted;
  return failure;
}

bool CNetProcApp::OpenEndpoint(std::string_view target,
                               const std::vector<NetworkAdapter>& adapters) {
  target_ = target;
  broadcast_ = target == kBroadcastTarget;
  // A text that is not an address yields the all-ones address without
  // broadcast permission: the send fails and nothing is received.
  remote_ = {broadcast_ ? kAllOnesAddress : InetAddr(target), DEVICE_PORT};
  ways_.clear();
  if (adapters.empty()) {
    ways_.emplace_back();
  } else {
    for (const NetworkAdapter& adapter : adapters) ways_.push_back({UdpSocket(), adapter});
  }
  std::vector<WayFailure> failures;
  for (Way& way : ways_) {
    if (auto failure = OpenWay(way)) failures.push_back(std::move(*failure));
  }
  std::erase_if(ways_, [](const Way& way) { return !way.socket.IsOpen(); });
  if (ways_.empty()) {
    // Every way failed alike (the port is taken, say): the first tells why.
    failure_ = failures.front();
    if (adapters.size() > 1) failure_.adapter.reset();
    return false;
  }
  troubles_.insert(troubles_.end(), failures.begin(), failures.end());
  return true;
}

bool CNetProcApp::Send(std::span<const std::uint8_t> datagram) {
  const bool isAddress = broadcast_ || ParseIpv4Text(target_).has_value();
  std::vector<WayFailure> failures;
  for (Way& way : ways_) {
    if (!way.carriesTarget || way.socket.SendTo(datagram, remote_)) continue;
    failures.push_back(
        {WayStage::kSend, isAddress ? LastSocketErrorCode() : 0, way.adapter, target_, isAddress});
  }
  const auto carrying =
      std::count_if(ways_.begin(), ways_.end(), [](const Way& way) { return way.carriesTarget; });
  if (failures.size() < static_cast<std::size_t>(carrying)) {
    troubles_.insert(troubles_.end(), failures.begin(), failures.end());
    return true;
  }
  failure_ = failures.front();
  return false;
}

bool CNetProcApp::OpenSweep(std::vector<RangeLeg> legs, double rate) {
  std::vector<RangeLeg> kept;
  std::optional<WayFailure> firstFailure;
  for (RangeLeg& leg : legs) {
    auto way = std::find_if(ways_.begin(), ways_.end(), [&](const Way& way) {
      return way.adapter && way.adapter->address == leg.adapter.address;
    });
    if (way == ways_.end()) {
      Way opened{UdpSocket(), leg.adapter, false};
      if (auto failure = OpenWay(opened)) {
        // Told once for every leg that would have gone its way.
        if (std::find(troubles_.begin(), troubles_.end(), *failure) == troubles_.end())
          troubles_.push_back(*failure);
        if (!firstFailure) firstFailure = std::move(failure);
        continue;
      }
      way = ways_.insert(ways_.end(), std::move(opened));
    }
    legWays_.push_back(static_cast<std::size_t>(way - ways_.begin()));
    kept.push_back(std::move(leg));
  }
  legFailed_.assign(kept.size(), false);
  sweep_ = RangeSweep(std::move(kept), rate);
  if (!sweep_.Legs().empty() || !firstFailure) return true;
  failure_ = *firstFailure;
  return false;
}

std::optional<std::chrono::steady_clock::time_point> CNetProcApp::SendDueSweep(
    std::chrono::steady_clock::time_point now) {
  static const auto kRequest = EncodePacket(CMD_DISCOVER, {});
  const std::uint64_t before = sweep_.Done();
  std::optional<std::chrono::steady_clock::time_point> next;
  while (const auto request = sweep_.Due(now)) {
    UdpSocket& socket = ways_[legWays_[request->leg]].socket;
    if (socket.SendTo(kRequest, {request->address, DEVICE_PORT})) {
      sweep_.Sent();
      continue;
    }
    const int error = LastSocketErrorCode();
    // A full queue empties by itself: the request waits its turn.
    if (IsSendQueueFull(error)) {
      next = now + std::chrono::milliseconds(1);
      break;
    }
    if (!legFailed_[request->leg]) {
      legFailed_[request->leg] = true;
      const RangeLeg& leg = sweep_.Legs()[request->leg];
      troubles_.push_back({WayStage::kSend, error, leg.adapter, FormatIpv4(request->address)});
    }
    sweep_.Skipped();
  }
  if (observer_ && sweep_.Done() != before)
    observer_->OnRangeRequestsSent(sweep_.Done(), sweep_.Total());
  return next ? next : sweep_.NextDue();
}

// Receives until the handler is satisfied, no reply of the exchange has come
// for a whole `silence`, the overall bound has passed, or a stop is asked
// for. Only a reply of the exchange restarts the silence: anything else is
// read and dropped, so that junk cannot keep an exchange waiting.
void CNetProcApp::ReceiveUntilSilence(const ReplyHandler& handler) {
  using Clock = ReceiveLoop::Clock;
  std::vector<UdpSocket*> sockets;
  for (Way& way : ways_) sockets.push_back(&way.socket);
  ReceiveLoop loop(std::move(sockets));
  if (!loop.AllNonBlocking()) notices_.push_back(ExchangeNotice::kNonBlockingRefused);

  const auto start = Clock::now();
  auto lastReply = start;
  lastReply_.reset();
  std::function<bool()> stopRequested;
  if (observer_) stopRequested = [this] { return observer_->StopRequested(); };
  ReceiveLoop::Duty sweep;
  if (!sweep_.Finished()) sweep = [this](Clock::time_point now) { return SendDueSweep(now); };
  // A request of the sweep counts as a reply for the silence, and moves the
  // overall bound with it: replies to the last request take their time too.
  const auto lastRequest = [&] { return std::max(start, sweep_.LastSent().value_or(start)); };
  loop.Run(
      [&] {
        return std::min(std::max(lastReply, lastRequest()) + timing_.silence,
                        lastRequest() + timing_.overallBound);
      },
      [&](const ReceiveLoop::Arrival& arrival) {
        const auto& adapter = ways_[arrival.way].adapter;
        const Intake intake = handler(arrival, adapter ? &*adapter : nullptr);
        if (intake == Intake::kPassedOver) return ReceiveLoop::Take::kMore;
        lastReply = arrival.at;
        lastReply_ = arrival.at;
        if (observer_) observer_->OnReply(arrival.at);
        return intake == Intake::kDone ? ReceiveLoop::Take::kEnough : ReceiveLoop::Take::kMore;
      },
      stopRequested, sweep);
}

int CNetProcApp::CollectDeviceReplies(DeviceTable& table, ReplyWatch* watch) {
  if (ways_.empty()) return 0;
  // The request went out of every way: an answer may come in through any.
  if (watch) watch->awaited.target = remote_.address;
  int added = 0;
  ReceiveUntilSilence([&](const ReceiveLoop::Arrival& arrival, const NetworkAdapter* adapter) {
    if (!IsPacketOf(arrival.bytes, CMD_DISCOVER_REPLY)) return Intake::kPassedOver;
    added += TakeDiscoveryReply(arrival.bytes, arrival.from.address, arrival.way, adapter,
                                sweep_.RangeHolding(arrival.from.address), table, watch);
    return Intake::kReply;
  });
  return added;
}

std::uint32_t CNetProcApp::AwaitSetResult(std::optional<std::uint32_t> requestedStaticAddress) {
  if (ways_.empty()) return 0;
  const AwaitedAnswer awaited{remote_.address, requestedStaticAddress, std::nullopt, std::nullopt};
  std::uint32_t result = 0;
  ReceiveUntilSilence([&](const ReceiveLoop::Arrival& arrival, const NetworkAdapter*) {
    // Only the answer of the device asked counts, and it ends the wait.
    const auto reply = TakeSetResult(arrival.bytes, arrival.from.address, arrival.way, awaited);
    if (!reply) return Intake::kPassedOver;
    result = *reply;
    return Intake::kDone;
  });
  return result;
}

}  // namespace brindlemoor
