#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "exchange/exchange_observer.h"
#include "exchange/range_sweep.h"
#include "exchange/receive_loop.h"
#include "exchange/reply_intake.h"
#include "exchange/udp_socket.h"
#include "exchange/way_failure.h"
#include "network/network_adapters.h"
#include "protocol/packet.h"
#include "table/device_table.h"

namespace brindlemoor {

// Thousands of devices answer one broadcast within milliseconds; the default
// receive buffer holds only a few hundred of their replies.
inline constexpr int kReceiveBufferRequest = 8 << 20;

// Opens `socket` for an exchange through `adapter`, or the way the routes
// choose when there is none: its receive buffer enlarged, bound to LOCAL_PORT
// on the adapter's address and, unless it is to `broadcast`, its unicasts kept
// on that adapter. Returns why it failed, with the socket closed again;
// `grantedBuffer`, where given, hears the receive buffer's size.
std::optional<WayFailure> OpenExchangeSocket(UdpSocket& socket, const NetworkAdapter* adapter,
                                             bool broadcast, int* grantedBuffer = nullptr);

struct ExchangeTiming {
  // A receive loop ends after this long without a reply of its exchange...
  std::chrono::milliseconds silence{1000};
  // ...and at the latest this long after it started, however busy the network.
  std::chrono::milliseconds overallBound{10000};
};

// The sockets and addresses of one command exchange. Lives for one command;
// its sockets are bound to LOCAL_PORT and closed again when it goes.
//
// An exchange goes one way or several: through the way the system's routes
// choose (a socket bound to every address), or through each of a list of
// adapters (a socket bound to the adapter's address, so that a broadcast
// leaves through that adapter and a reply is known to have come in through
// it). All ways share one wait: it ends after a second without a reply on
// any of them.
class CNetProcApp {
 public:
  explicit CNetProcApp(ExchangeTiming timing = {});
  virtual ~CNetProcApp() = default;
  CNetProcApp(const CNetProcApp&) = delete;
  CNetProcApp& operator=(const CNetProcApp&) = delete;

  // Creates the sockets, chooses the remote address and binds each socket to
  // LOCAL_PORT: on every address when `adapters` is empty, else on each
  // adapter's address. Only "255.255.255.255" gets broadcast permission.
  // False when no socket can be created and bound; Failure() then says why.
  bool OpenEndpoint(std::string_view target, const std::vector<NetworkAdapter>& adapters = {});

  // Sends to the remote address through every way OpenEndpoint opened.
  // False when no send succeeds, since nothing can answer then; Failure()
  // says why.
  bool Send(std::span<const std::uint8_t> datagram);

  // Makes CollectDeviceReplies also send a discovery request to every
  // address of `legs`, at `rate` a second, each range through the way of its
  // adapter: a way OpenEndpoint opened for it, else one opened here (bound to
  // the adapter's address, without broadcast permission). A leg whose way
  // cannot be opened is dropped and told among the troubles. False when no
  // leg is left; Failure() then says why, and it is among the troubles.
  bool OpenSweep(std::vector<RangeLeg> legs, double rate);
  const RangeSweep& Sweep() const { return sweep_; }

  // Why OpenEndpoint or Send failed.
  const WayFailure& Failure() const { return failure_; }
  // The ways that failed while others worked.
  const std::vector<WayFailure>& Troubles() const { return troubles_; }
  // What the user must be told of besides the result, in the order it came.
  const std::vector<ExchangeNotice>& Notices() const { return notices_; }

  // Hands every discovery reply to the table, sending the sweep's requests
  // meanwhile; returns how many rows it added. The wait ends a silence
  // after the last reply or request, whichever came later.
  int CollectDeviceReplies(DeviceTable& table, ReplyWatch* watch = nullptr);

  // The result word of the first set-configuration reply from the device the
  // request went to (its address, or the static address the request carries),
  // or 0 when none comes. After a broadcast, any sender counts.
  std::uint32_t AwaitSetResult(std::optional<std::uint32_t> requestedStaticAddress);

  // From now on the receive loops tell `observer` of each reply and end as
  // soon as it asks them to stop.
  void Observe(ExchangeObserver* observer) { observer_ = observer; }

  int ReceiveBufferBytes() const { return receiveBufferBytes_; }
  // When the last reply of the latest receive loop arrived, if any did.
  std::optional<std::chrono::steady_clock::time_point> LastReplyTime() const { return lastReply_; }

 private:
  // What a receive loop's handler made of a datagram.
  enum class Intake { kPassedOver, kReply, kDone };
  using ReplyHandler =
      std::function<Intake(const ReceiveLoop::Arrival&, const NetworkAdapter* adapter)>;
  void ReceiveUntilSilence(const ReplyHandler& handler);
  // Sends the sweep's requests that are due; returns when the next one is.
  std::optional<std::chrono::steady_clock::time_point> SendDueSweep(
      std::chrono::steady_clock::time_point now);

  // One way of the exchange: its socket and, unless the routes choose, the
  // adapter it goes through.
  struct Way {
    UdpSocket socket;
    std::optional<NetworkAdapter> adapter;
    // The request to the exchange's target goes through it; false for a way
    // opened for a sweep alone.
    bool carriesTarget = true;
  };
  // Opens and binds one way; why when it cannot.
  std::optional<WayFailure> OpenWay(Way& way);

  SocketLibrary library_;
  ExchangeObserver* observer_ = nullptr;
  ExchangeTiming timing_;
  std::string target_;
  Ipv4Endpoint remote_;
  bool broadcast_ = false;
  int receiveBufferBytes_ = 0;
  std::optional<std::chrono::steady_clock::time_point> lastReply_;
  WayFailure failure_;
  std::vector<WayFailure> troubles_;
  std::vector<ExchangeNotice> notices_;
  std::vector<Way> ways_;
  RangeSweep sweep_;
  std::vector<std::size_t> legWays_;  // the way of each of the sweep's legs
  std::vector<bool> legFailed_;       // a send of the leg failed, and was told
};

}  // namespace brindlemoor
