#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "exchange/notifier.h"
#include "exchange/reply_intake.h"
#include "exchange/udp_socket.h"
#include "protocol/packet.h"
#include "table/device_table.h"

namespace brindlemoor {

// Thousands of devices answer one broadcast within milliseconds; the default
// receive buffer holds only a few hundred of their replies.
inline constexpr int kReceiveBufferRequest = 8 << 20;
// Datagrams taken from the socket in one system call.
inline constexpr std::size_t kReceiveBatchSize = 64;

struct ExchangeTiming {
  // A receive loop ends after this long without a reply of its exchange...
  std::chrono::milliseconds silence{1000};
  // ...and at the latest this long after it started, however busy the network.
  std::chrono::milliseconds overallBound{10000};
};

// The socket and addresses of one command exchange. Lives for one command;
// the socket is bound to LOCAL_PORT and closed again when it goes.
class CNetProcApp {
 public:
  explicit CNetProcApp(Notifier& notifier, ExchangeTiming timing = {});
  virtual ~CNetProcApp() = default;
  CNetProcApp(const CNetProcApp&) = delete;
  CNetProcApp& operator=(const CNetProcApp&) = delete;

  // Creates the socket, chooses the remote address and binds to LOCAL_PORT.
  // Only "255.255.255.255" gets broadcast permission. False when the socket
  // cannot be created or bound; Failure() then says why.
  bool OpenEndpoint(std::string_view target);

  // Sends to the remote address. False when the send fails, since nothing
  // can answer it then; Failure() says why.
  bool Send(std::span<const std::uint8_t> datagram);

  // Why OpenEndpoint or Send failed, in words for the user.
  const std::string& Failure() const { return failure_; }

  // Hands every discovery reply to the table; returns how many rows it added.
  int CollectDeviceReplies(DeviceTable& table, ReplyWatch* watch = nullptr);

  // The result word of the first set-configuration reply from the device the
  // request went to (its address, or the static address the request carries),
  // or 0 when none comes. After a broadcast, any sender counts.
  std::uint32_t AwaitSetResult(std::optional<std::uint32_t> requestedStaticAddress);

  int ReceiveBufferBytes() const { return receiveBufferBytes_; }
  // When the last reply of the latest receive loop arrived, if any did.
  std::optional<std::chrono::steady_clock::time_point> LastReplyTime() const { return lastReply_; }

 private:
  // What a receive loop's handler made of a datagram.
  enum class Intake { kPassedOver, kReply, kDone };
  template <typename Handler>
  void ReceiveUntilSilence(Handler&& handler);

  SocketLibrary library_;
  Notifier& notifier_;
  ExchangeTiming timing_;
  std::string target_;
  Ipv4Endpoint remote_;
  Ipv4Endpoint local_;
  bool broadcast_ = false;
  int receiveBufferBytes_ = 0;
  std::optional<std::chrono::steady_clock::time_point> lastReply_;
  std::string failure_;
  UdpSocket socket_;
};

}  // namespace brindlemoor
