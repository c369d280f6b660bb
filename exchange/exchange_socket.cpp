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
  auto failure =
      OpenExchangeSocket(way.socket, way.adapter ? &*way.adapter : nullptr, broadcast_, &granted);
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
    if (way.socket.SendTo(datagram, remote_)) continue;
    failures.push_back(
        {WayStage::kSend, isAddress ? LastSocketErrorCode() : 0, way.adapter, target_, isAddress});
  }
  if (failures.size() < ways_.size()) {
    troubles_.insert(troubles_.end(), failures.begin(), failures.end());
    return true;
  }
  failure_ = failures.front();
  return false;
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
  const auto bound = start + timing_.overallBound;
  auto lastReply = start;
  lastReply_.reset();
  std::function<bool()> stopRequested;
  if (observer_) stopRequested = [this] { return observer_->StopRequested(); };
  loop.Run([&] { return std::min(lastReply + timing_.silence, bound); },
           [&](const ReceiveLoop::Arrival& arrival) {
             const auto& adapter = ways_[arrival.way].adapter;
             const Intake intake = handler(arrival, adapter ? &*adapter : nullptr);
             if (intake == Intake::kPassedOver) return ReceiveLoop::Take::kMore;
             lastReply = arrival.at;
             lastReply_ = arrival.at;
             if (observer_) observer_->OnReply(arrival.at);
             return intake == Intake::kDone ? ReceiveLoop::Take::kEnough : ReceiveLoop::Take::kMore;
           },
           stopRequested);
}

int CNetProcApp::CollectDeviceReplies(DeviceTable& table, ReplyWatch* watch) {
  if (ways_.empty()) return 0;
  // The request went out of every way: an answer may come in through any.
  if (watch) watch->awaited.target = remote_.address;
  int added = 0;
  ReceiveUntilSilence([&](const ReceiveLoop::Arrival& arrival, const NetworkAdapter* adapter) {
    if (!IsPacketOf(arrival.bytes, CMD_DISCOVER_REPLY)) return Intake::kPassedOver;
    added +=
        TakeDiscoveryReply(arrival.bytes, arrival.from.address, arrival.way, adapter, table, watch);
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
