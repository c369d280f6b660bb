#include "exchange/exchange_socket.h"

#include <algorithm>
#include <array>
#include <string>

#include "protocol/ipv4_text.h"
#include "protocol/packet.h"
#include "res/messages.h"

namespace brindlemoor {

CNetProcApp::CNetProcApp(Notifier& notifier, ExchangeTiming timing)
    : notifier_(notifier), timing_(timing) {
  if (!library_.Started()) notifier_.Notify(messages::kSocketLibraryError);
}

bool CNetProcApp::OpenEndpoint(std::string_view target) {
  const std::string port = std::to_string(LOCAL_PORT);
  if (!socket_.Open()) {
    failure_ = "Cannot create a UDP socket for port " + port + ": " + LastSocketError();
    return false;
  }
  target_ = target;
  broadcast_ = target == kBroadcastTarget;
  if (broadcast_) socket_.EnableBroadcast();
  // A text that is not an address yields the all-ones address without
  // broadcast permission: the send fails and nothing is received.
  remote_ = {broadcast_ ? kAllOnesAddress : InetAddr(target), DEVICE_PORT};
  local_ = {0, LOCAL_PORT};
  receiveBufferBytes_ = socket_.EnlargeReceiveBuffer(kReceiveBufferRequest);
  if (!socket_.Bind(local_)) {
    failure_ = "Cannot listen on UDP port " + port + ": " + LastSocketError();
    socket_.Close();
    return false;
  }
  return true;
}

bool CNetProcApp::Send(std::span<const std::uint8_t> datagram) {
  if (socket_.SendTo(datagram, remote_)) return true;
  const bool isAddress = broadcast_ || ParseIpv4Text(target_).has_value();
  failure_ =
      "Cannot send to " + target_ + ": " + (isAddress ? LastSocketError() : "not an IPv4 address");
  return false;
}

// Receives until the handler is satisfied, no reply of the exchange has come
// for a whole `silence`, the overall bound has passed, or the socket fails.
// Only a reply of the exchange restarts the silence: anything else is read
// and dropped, so that junk cannot keep an exchange waiting.
template <typename Handler>
void CNetProcApp::ReceiveUntilSilence(Handler&& handler) {
  using Clock = std::chrono::steady_clock;
  if (!socket_.SetNonBlocking()) notifier_.Notify(messages::kSettingFailed);

  // Each slot is one byte larger than the largest datagram the protocol
  // allows, so that a longer one is recognised even where the platform does
  // not flag it.
  UdpSocket::Batch batch(kReceiveBatchSize, kMaxDatagramSize + 1);
  const auto start = Clock::now();
  const auto bound = start + timing_.overallBound;
  auto lastReply = start;
  lastReply_.reset();
  const auto deadline = [&] { return std::min(lastReply + timing_.silence, bound); };
  while (true) {
    const auto now = Clock::now();
    if (now >= deadline()) return;
    const auto ready =
        socket_.WaitReadable(std::chrono::ceil<std::chrono::milliseconds>(deadline() - now));
    if (ready == UdpSocket::Wait::kError) return;
    if (ready == UdpSocket::Wait::kTimeout) continue;

    while (true) {
      const auto status = socket_.ReceiveBatch(batch);
      if (status == UdpSocket::Receive::kError) return;
      if (status == UdpSocket::Receive::kNothing) break;
      const auto arrived = Clock::now();
      for (std::size_t i = 0; i < batch.Size(); ++i) {
        const UdpSocket::Datagram& datagram = batch.At(i);
        if (!IsWithinProtocolSize(datagram)) continue;
        const Intake intake = handler(batch.BytesAt(i), datagram.from);
        if (intake == Intake::kPassedOver) continue;
        lastReply = arrived;
        lastReply_ = arrived;
        if (intake == Intake::kDone) return;
      }
      // A flood that never lets the socket run dry still ends the wait.
      if (arrived >= deadline()) return;
    }
  }
}

int CNetProcApp::CollectDeviceReplies(DeviceTable& table, ReplyWatch* watch) {
  if (!socket_.IsOpen()) return 0;
  // Views learn of the new rows once, when the collection ends.
  const DeviceTable::AppendBatch batch(table);
  int added = 0;
  ReceiveUntilSilence([&](std::span<const std::uint8_t> datagram, Ipv4Endpoint from) {
    if (!IsPacketOf(datagram, CMD_DISCOVER_REPLY)) return Intake::kPassedOver;
    added += TakeDiscoveryReply(datagram, from.address, remote_.address, table, watch);
    return Intake::kReply;
  });
  return added;
}

std::uint32_t CNetProcApp::AwaitSetResult(std::optional<std::uint32_t> requestedStaticAddress) {
  if (!socket_.IsOpen()) return 0;
  const SetReplySource source{broadcast_, remote_.address, requestedStaticAddress};
  std::uint32_t result = 0;
  ReceiveUntilSilence([&](std::span<const std::uint8_t> datagram, Ipv4Endpoint from) {
    // Only the answer of the device asked counts, and it ends the wait.
    const auto reply = TakeSetResult(datagram, from.address, source);
    if (!reply) return Intake::kPassedOver;
    result = *reply;
    return Intake::kDone;
  });
  return result;
}

}  // namespace brindlemoor
