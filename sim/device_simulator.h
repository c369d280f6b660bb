#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <ostream>
#include <random>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "exchange/udp_socket.h"
#include "protocol/device_record.h"
#include "protocol/packet.h"
#include "sim/fault_injection.h"
#include "sim/fault_options.h"
#include "sim/junk_flood.h"
#include "sim/multi_address_socket.h"
#include "sim/reply_queue.h"

namespace brindlemoor::sim {

struct SimulatedDevice {
  DeviceRecord settings;
  // The address the device answers from; 0 for the address the simulator
  // itself answers from.
  std::uint32_t address = 0;
};

struct SimulatorOptions {
  std::size_t count = 3;
  // Devices answer from consecutive addresses starting here (host order).
  std::optional<std::uint32_t> firstAddress;
  // The number of the first device, so that devices of several simulators differ.
  std::uint32_t firstNumber = 1;
  std::uint32_t bindAddress = 0;  // host order; 0 listens on every address
  std::uint16_t port = DEVICE_PORT;
  std::chrono::milliseconds rebootSilence{3000};
  std::chrono::milliseconds jitter{0};  // each reply waits a random 0..jitter
  // Of the reply delays and the faults.
  std::uint32_t seed = 1;
  FaultOptions faults;
  // Keeps every received datagram for Requests(); a long run may rather not.
  bool recordRequests = true;
};

// A request as it arrived, for those who watch the traffic.
struct ReceivedRequest {
  std::vector<std::uint8_t> bytes;
  Ipv4Endpoint from;
  std::uint32_t to = 0;                      // destination address of the datagram (host order)
  std::chrono::steady_clock::time_point at;  // when it was taken from the socket
};

// The devices' settings for a given count and first address: deterministic,
// distinct serial numbers and MAC texts. Device i answers from the i-th address
// from firstAddress on that ends neither in .0 nor in .255, and is numbered
// firstNumber + i; serial numbers and MAC texts follow from the number alone.
// Serial numbers keep their 8 characters up to number 999999.
std::vector<SimulatedDevice> MakeDevices(std::size_t count,
                                         std::optional<std::uint32_t> firstAddress,
                                         std::uint32_t firstNumber = 1);

// The same for devices answering one from each of `addresses`.
std::vector<SimulatedDevice> MakeDevicesAt(const std::vector<std::uint32_t>& addresses,
                                           std::uint32_t firstNumber = 1);

// Gives every `every`-th device the static address of the device before it,
// both with DHCP off: two devices that would take one address.
void ShareStaticAddresses(std::vector<SimulatedDevice>& devices, std::size_t every);

// Stands in for a number of devices on UDP port 8010, on its own thread.
class DeviceSimulator {
 public:
  explicit DeviceSimulator(SimulatorOptions options);
  DeviceSimulator(SimulatorOptions options, std::vector<SimulatedDevice> devices);
  ~DeviceSimulator();
  DeviceSimulator(const DeviceSimulator&) = delete;
  DeviceSimulator& operator=(const DeviceSimulator&) = delete;

  // Binds and starts answering. On failure returns false with the reason.
  bool Start(std::string* error);
  void Stop();

  // One line per received request (command and sender) goes here.
  void SetLog(std::ostream* log);

  std::vector<ReceivedRequest> Requests() const;
  std::vector<SimulatedDevice> Devices() const;

  // Junk datagrams the flood fault has sent so far, and how many per second
  // since its first one; both 0 without a flood.
  std::uint64_t JunkFloodSent() const { return flood_ ? flood_->Sent() : 0; }
  double JunkFloodRate() const { return flood_ ? flood_->AchievedRate() : 0; }

 private:
  using Arrival = MultiAddressSocket::Arrival;

  void Run();
  void ReceiveWaiting(std::span<std::uint8_t> buffer);
  void Handle(std::span<const std::uint8_t> datagram, const Arrival& arrival);
  void AnswerDiscover(const Arrival& arrival);
  void AnswerSetConfig(std::span<const std::uint8_t> datagram, const Arrival& arrival);
  void AnswerReboot(const Arrival& arrival);
  bool IsSilent(std::size_t device) const;
  void QueueDiscoveryReply(std::size_t device, const Arrival& arrival);
  void QueueReply(std::span<const std::uint8_t> bytes, std::size_t device, const Arrival& arrival);
  // Both return false once Stop() asks the loop to end.
  bool SendDueReplies();
  bool SendReply(const PendingReply& reply);
  // Waits for the socket's events or the timeout; true when Stop() was called.
  bool WaitForStop(NativeSocket socket, short socketEvents, std::chrono::milliseconds timeout);
  void Log(const std::string& line);

  SimulatorOptions options_;
  mutable std::mutex stateMutex_;  // guards devices_ and requests_
  std::vector<SimulatedDevice> devices_;
  std::vector<ReceivedRequest> requests_;
  std::mutex logMutex_;
  std::ostream* log_ = nullptr;

  // Used by the event loop only while it runs.
  MultiAddressSocket socket_;
  int wakeFd_ = -1;  // readable once Stop() wants the loop to end
  ReplyQueue replies_;
  std::vector<Clock::time_point> silentUntil_;  // per device, after a reboot
  std::mt19937 random_;
  // Only there when a fault is asked for.
  std::unique_ptr<FaultInjector> faults_;
  std::unique_ptr<JunkFlood> flood_;
  std::thread thread_;
};

}  // namespace brindlemoor::sim
