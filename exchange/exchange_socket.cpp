#include "exchange/exchange_socket.h"

#include <algorithm>
#include <array>
#include <string>

#include "protocol/ipv4_text.h"
#include "protocol/packet.h"
#include "res/messages.h"

namespace brindlemoor {
namespace {

constexpr std::chrono::milliseconds kStopCheckInterval{20};

}  // namespace

std::optional<std::string> OpenExchangeSocket(UdpSocket& socket, const NetworkAdapter* adapter,
                                              bool broadcast, int* grantedBuffer) {
  if (!socket.Open()) return "Cannot create a UDP socket: " + LastSocketError();
  if (broadcast) socket.EnableBroadcast();
  // Without it a unicast follows the routes, which may lead out of another
  // adapter than the one the device was found through. Older systems lack
  // the option; the routes then choose.
  if (adapter && !broadcast) socket.SendUnicastThrough(adapter->interfaceIndex);
  const int granted = socket.EnlargeReceiveBuffer(kReceiveBufferRequest);
  if (grantedBuffer) *grantedBuffer = granted;
  if (!socket.Bind({adapter ? adapter->address : 0, LOCAL_PORT})) {
    const std::string reason = LastSocketError();
    socket.Close();
    return "Cannot listen on UDP port " + std::to_string(LOCAL_PORT) + ": " + reason;
  }
  return std::nullopt;
}

CNetProcApp::CNetProcApp(Notifier& notifier, ExchangeTiming timing)
    : notifier_(notifier), timing_(timing) {
  if (!library_.Started()) notifier_.Notify(messages::kSocketLibraryError);
}

std::string CNetProcApp::Through(const Way& way) {
  return way.adapter ? " through " + way.adapter->Describe() : "";
}

std::optional<std::string> CNetProcApp::OpenWay(Way& way) {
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
  std::vector<std::string> failures;
  for (Way& way : ways_) {
    if (const auto failure = OpenWay(way)) failures.push_back(*failure + Through(way));
  }
  std::erase_if(ways_, [](const Way& way) { return !way.socket.IsOpen(); });
  if (ways_.empty()) {
    // Every way failed alike (the port is taken, say): the first tells why.
    failure_ = failures.front();
    if (adapters.size() > 1) failure_.resize(failure_.find(" through "));
    return false;
  }
  troubles_.insert(troubles_.end(), failures.begin(), failures.end());
  return true;
}

bool CNetProcApp::Send(std::span<const std::uint8_t> datagram) {
  const bool isAddress = broadcast_ || ParseIpv4Text(target_).has_value();
  std::vector<std::string> failures;
  for (Way& way : ways_) {
    if (way.socket.SendTo(datagram, remote_)) continue;
    failures.push_back("Cannot send to " + target_ + Through(way) + ": " +
                       (isAddress ? LastSocketError() : "not an IPv4 address"));
  }
  if (failures.size() < ways_.size()) {
    troubles_.insert(troubles_.end(), failures.begin(), failures.end());
    return true;
  }
  failure_ = failures.front();
  return false;
}

// Receives until the handler is satisfied, no reply of the exchange has come
// for a whole `silence`, the overall bound has passed, or the socket fails.
// Only a reply of the exchange restarts the silence: anything else is read
// and dropped, so that junk cannot keep an exchange waiting.
template <typename Handler>
void CNetProcApp::ReceiveUntilSilence(Handler&& handler) {
  using Clock = std::chrono::steady_clock;
  std::vector<UdpSocket*> sockets;
  for (Way& way : ways_) {
    if (!way.socket.SetNonBlocking()) notifier_.Notify(messages::kSettingFailed);
    sockets.push_back(&way.socket);
  }
  std::vector<const NetworkAdapter*> adapters;
  for (const Way& way : ways_) adapters.push_back(way.adapter ? &*way.adapter : nullptr);

  // Each slot is one byte larger than the largest datagram the protocol
  // allows, so that a longer one is recognised even where the platform does
  // not flag it.
  UdpSocket::Batch batch(kReceiveBatchSize, kMaxDatagramSize + 1);
  const auto start = Clock::now();
  const auto bound = start + timing_.overallBound;
  auto lastReply = start;
  lastReply_.reset();
  const auto deadline = [&] { return std::min(lastReply + timing_.silence, bound); };
  std::vector<bool> readable;
  const auto stopRequested = [&] { return observer_ && observer_->StopRequested(); };
  while (!sockets.empty()) {
    const auto now = Clock::now();
    if (now >= deadline() || stopRequested()) return;
    auto wait = std::chrono::ceil<std::chrono::milliseconds>(deadline() - now);
    // Looks for a stop this often, so that one ends the wait at once.
    if (observer_) wait = std::min(wait, kStopCheckInterval);
    const auto ready = UdpSocket::WaitAnyReadable(sockets, wait, readable);
    if (ready == UdpSocket::Wait::kError) return;
    if (ready == UdpSocket::Wait::kTimeout) continue;

    for (std::size_t way = 0; way < sockets.size(); ++way) {
      if (!readable[way]) continue;
      while (true) {
        const auto status = sockets[way]->ReceiveBatch(batch);
        if (status == UdpSocket::Receive::kError) {
          // A way that fails (its adapter gone, say) leaves the others waiting.
          sockets.erase(sockets.begin() + static_cast<std::ptrdiff_t>(way));
          adapters.erase(adapters.begin() + static_cast<std::ptrdiff_t>(way));
          readable.erase(readable.begin() + static_cast<std::ptrdiff_t>(way));
          --way;
          break;
        }
        if (status == UdpSocket::Receive::kNothing) break;
        const auto arrived = Clock::now();
        for (std::size_t i = 0; i < batch.Size(); ++i) {
          const UdpSocket::Datagram& datagram = batch.At(i);
          if (!IsWithinProtocolSize(datagram)) continue;
          const Intake intake = handler(batch.BytesAt(i), datagram.from, adapters[way]);
          if (intake == Intake::kPassedOver) continue;
          lastReply = arrived;
          lastReply_ = arrived;
          if (observer_) observer_->OnReply(arrived);
          if (intake == Intake::kDone) return;
        }
        // A flood that never lets the socket run dry still ends the wait.
        if (arrived >= deadline() || stopRequested()) return;
      }
    }
  }
}

int CNetProcApp::CollectDeviceReplies(DeviceTable& table, ReplyWatch* watch) {
  if (ways_.empty()) return 0;
  int added = 0;
  ReceiveUntilSilence([&](std::span<const std::uint8_t> datagram, Ipv4Endpoint from,
                          const NetworkAdapter* adapter) {
    if (!IsPacketOf(datagram, CMD_DISCOVER_REPLY)) return Intake::kPassedOver;
    added += TakeDiscoveryReply(datagram, from.address, remote_.address, adapter, table, watch);
    return Intake::kReply;
  });
  return added;
}

std::uint32_t CNetProcApp::AwaitSetResult(std::optional<std::uint32_t> requestedStaticAddress) {
  if (ways_.empty()) return 0;
  const SetReplySource source{broadcast_, remote_.address, requestedStaticAddress};
  std::uint32_t result = 0;
  ReceiveUntilSilence(
      [&](std::span<const std::uint8_t> datagram, Ipv4Endpoint from, const NetworkAdapter*) {
        // Only the answer of the device asked counts, and it ends the wait.
        const auto reply = TakeSetResult(datagram, from.address, source);
        if (!reply) return Intake::kPassedOver;
        result = *reply;
        return Intake::kDone;
      });
  return result;
}

}  // namespace brindlemoor
