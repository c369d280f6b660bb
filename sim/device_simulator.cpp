#include "sim/device_simulator.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <utility>
#include <variant>

#include "protocol/ipv4_text.h"
#include "protocol/packet.h"
#include "res/exchange_words.h"
#include "sim/device_targeting.h"
#include "sim/settings_rules.h"

namespace brindlemoor::sim {
namespace {

using std::chrono::milliseconds;

// The largest UDP payload over IPv4: every request is recorded whole.
constexpr std::size_t kLargestDatagram = 65507;
// Datagrams taken per turn of the loop, so that a flood of requests cannot
// hold back replies that are due.
constexpr int kReceiveBatch = 64;
// Due replies taken from the queue and sent together.
constexpr std::size_t kSendBatch = 1024;
// How long one reply may wait for buffer space before it is given up.
constexpr milliseconds kSendPatience{1000};

std::string CommandName(std::uint32_t command) {
  switch (command) {
    case CMD_DISCOVER:
      return "DISCOVER";
    case CMD_DISCOVER_REPLY:
      return "DISCOVER_REPLY";
    case CMD_SET_CONFIG:
      return "SET_CONFIG";
    case CMD_SET_CONFIG_REPLY:
      return "SET_CONFIG_REPLY";
    case CMD_REBOOT:
      return "REBOOT";
    // Unknown commands are shown in hex with eight digits, so 0x2A reads "command 0x0000002A": 20
    // bytes at most with the closing NUL, within the 32 reserved.
    default: {
      char text[32];
      std::snprintf(text, sizeof text, "command 0x%08X", command);
      return text;
    }
  }
}

std::string EndpointText(Ipv4Endpoint endpoint) {
  return FormatIpv4(endpoint.address) + ":" + std::to_string(endpoint.port);
}

std::string DescribeRequest(std::span<const std::uint8_t> datagram,
                            const MultiAddressSocket::Arrival& arrival) {
  std::string what;
  const auto header = DecodeHeader(datagram);
  if (!header) {
    what = "short datagram";
  } else if (header->magic != PACKET_MAGIC) {
    char text[32];
    std::snprintf(text, sizeof text, "foreign magic 0x%08X", header->magic);
    what = text;
  } else {
    what = CommandName(header->command);
  }
  return what + " (" + std::to_string(datagram.size()) + " bytes) from " +
         EndpointText(arrival.from) + " to " + FormatIpv4(arrival.to);
}

}  // namespace

// options is copied, not moved, into the other constructor, because MakeDevices reads it in the
// same call and the order of arguments is not fixed.
DeviceSimulator::DeviceSimulator(SimulatorOptions options)
    : DeviceSimulator(options,
                      MakeDevices(options.count, options.firstAddress, options.firstNumber)) {}

// The members are set in the order the class declares them: silentUntil_ takes its size from
// devices_, and random_ its seed from options_, since both parameters have been moved from by
// then. The silence times start at the clock's epoch, so no device begins silent.
DeviceSimulator::DeviceSimulator(SimulatorOptions options, std::vector<SimulatedDevice> devices)
    : options_(std::move(options)),
      devices_(std::move(devices)),
      silentUntil_(devices_.size()),
      random_(options_.seed) {
  // Seeds of their own, so that faults do not follow the reply delays' choices.
  if (options_.faults.ShapesReplies()) {
    faults_ = std::make_unique<FaultInjector>(options_.faults, options_.seed + 1);
  }
  if (options_.faults.junkFloodRate > 0) {
    flood_ = std::make_unique<JunkFlood>(options_.faults.junkFloodRate, options_.seed + 2);
  }
}

DeviceSimulator::~DeviceSimulator() { Stop(); }

bool DeviceSimulator::Start(std::string* error) {
  if (thread_.joinable()) {
    if (error) *error = "the simulator is already running";
    return false;
  }
  // The thread starts last, when all it uses is in place; each failure before that undoes the
  // earlier steps, so Start can be tried again.
  if (!socket_.Open({options_.bindAddress, options_.port}, error)) return false;
  wakeFd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (wakeFd_ < 0) {
    // The reason is put into words before Close, which could overwrite errno.
    if (error) *error = "cannot create an event descriptor: " + LastSocketError();
    socket_.Close();
    return false;
  }
  if (flood_ && !flood_->Start(options_.bindAddress, error)) {
    socket_.Close();
    close(wakeFd_);
    wakeFd_ = -1;
    return false;
  }
  thread_ = std::thread([this] { Run(); });
  return true;
}

void DeviceSimulator::Stop() {
  // Nothing to do if never started or already stopped, so the destructor may follow an explicit
  // Stop.
  if (!thread_.joinable()) return;
  const std::uint64_t wake = 1;
  // Cannot fail short of the counter overflowing, which one write never does.
  [[maybe_unused]] const ssize_t written = write(wakeFd_, &wake, sizeof wake);
  // The loop polls the socket and wakeFd_ until it ends, so they are closed only after the join.
  thread_.join();
  if (flood_) flood_->Stop();
  socket_.Close();
  close(wakeFd_);
  wakeFd_ = -1;
  // Replies still waiting are thrown away, or a later Start would send them. Device settings,
  // recorded requests and silence times stay.
  replies_ = {};
}

void DeviceSimulator::SetLog(std::ostream* log) {
  // The lock is held while a line is written, so once this returns the loop no longer uses the
  // former stream. Null turns logging off.
  std::lock_guard lock(logMutex_);
  log_ = log;
}

std::vector<ReceivedRequest> DeviceSimulator::Requests() const {
  std::lock_guard lock(stateMutex_);
  return requests_;
}

std::vector<SimulatedDevice> DeviceSimulator::Devices() const {
  std::lock_guard lock(stateMutex_);
  return devices_;
}

void DeviceSimulator::Run() {
  std::vector<std::uint8_t> buffer(kLargestDatagram);
  while (true) {
    // With no reply waiting, poll sleeps without limit until a datagram or Stop.
    int timeout = -1;
    if (!replies_.Empty()) {
      // Rounded up so that poll does not wake just short of the due time and spin: 0.3 ms left
      // waits 1 ms, not 0. An overdue reply gives a negative wait, raised to 0 because poll would
      // take it as no limit.
      const auto wait = std::chrono::ceil<milliseconds>(replies_.NextDue() - Clock::now());
      timeout = static_cast<int>(std::max<milliseconds::rep>(0, wait.count()));
    }
    pollfd entries[] = {{wakeFd_, POLLIN, 0}, {socket_.Native(), POLLIN, 0}};
    if (poll(entries, 2, timeout) < 0 && errno != EINTR) {
      Log("the simulator stops: waiting failed: " + LastSocketError());
      return;
    }
    // Stop comes first: neither waiting requests nor due replies are handled after it.
    if (entries[0].revents != 0) return;
    // POLLERR is reported unasked; going on to receive lets a socket error reach the log.
    if (entries[1].revents & (POLLIN | POLLERR)) ReceiveWaiting(buffer);
    if (!SendDueReplies()) return;
  }
}

void DeviceSimulator::ReceiveWaiting(std::span<std::uint8_t> buffer) {
  // Datagrams left over after a full batch make the next poll return at once, so they are only put
  // off until due replies have gone.
  for (int taken = 0; taken < kReceiveBatch; ++taken) {
    Arrival arrival;
    switch (socket_.ReceiveFrom(buffer, arrival)) {
      case MultiAddressSocket::Receive::kDatagram:
        Handle(buffer.first(arrival.length), arrival);
        break;
      case MultiAddressSocket::Receive::kNothing:
        return;
      case MultiAddressSocket::Receive::kError:
        Log("receive failed: " + LastSocketError());
        return;
    }
  }
}

void DeviceSimulator::Handle(std::span<const std::uint8_t> datagram, const Arrival& arrival) {
  Log(DescribeRequest(datagram, arrival));
  std::lock_guard lock(stateMutex_);
  if (options_.recordRequests) {
    requests_.push_back(
        {{datagram.begin(), datagram.end()}, arrival.from, arrival.to, Clock::now()});
  }
  const auto header = DecodeHeader(datagram);
  if (!header || header->magic != PACKET_MAGIC) return;
  if (flood_) flood_->Aim(arrival.from);
  switch (header->command) {
    case CMD_DISCOVER:
      AnswerDiscover(arrival);
      break;
    case CMD_SET_CONFIG:
      if (faults_) faults_->AnswerAsStranger(arrival, replies_);
      AnswerSetConfig(datagram, arrival);
      break;
    case CMD_REBOOT:
      AnswerReboot(arrival);
      break;
    default:  // other devices' replies and unknown commands ask for nothing
      break;
  }
}

void DeviceSimulator::AnswerDiscover(const Arrival& arrival) {
  for (const std::size_t device : AddressedDevices(devices_, {arrival.to, arrival.broadcast})) {
    if (!IsSilent(device)) QueueDiscoveryReply(device, arrival);
  }
}

void DeviceSimulator::AnswerSetConfig(std::span<const std::uint8_t> datagram,
                                      const Arrival& arrival) {
  // A short datagram reads as zeros past its end: enough to find its device.
  std::array<std::uint8_t, kDeviceRecordSize> body{};
  // The min keeps subspan within the datagram; one that is only a header leaves the body all
  // zeros.
  const auto carried = datagram.subspan(std::min(kHeaderSize, datagram.size()));
  std::copy_n(carried.begin(), std::min(carried.size(), body.size()), body.begin());
  const DeviceRecord settings = DecodeDeviceRecord(body);

  const auto device =
      SetConfigTarget(devices_, {arrival.to, arrival.broadcast}, settings.macAddress);
  // Settings with no matching device get no reply at all, not a refusal.
  if (!device || IsSilent(*device)) return;
  // The length is judged by what arrived, not by the padded body, so a cut-off record is refused
  // even if its zeros would decode to acceptable settings.
  const bool accepted = carried.size() >= kDeviceRecordSize && DeviceAcceptsSettings(settings);
  // A forgetful device reports success but keeps its old settings. It is known by the MAC text it
  // holds now, not by the one in the request.
  const bool forgetful = options_.faults.forgetfulMac &&
                         devices_[*device].settings.macAddress == *options_.faults.forgetfulMac;
  // The settings are replaced whole, MAC text included, so later requests must carry the new one.
  // The address the device answers from is a separate field and does not change.
  if (accepted && !forgetful) devices_[*device].settings = settings;
  QueueReply(EncodeSetConfigReply(accepted ? 1 : 0), *device, arrival);
}

void DeviceSimulator::AnswerReboot(const Arrival& arrival) {
  for (const std::size_t device : AddressedDevices(devices_, {arrival.to, arrival.broadcast})) {
    // A silent device ignores a further reboot, which therefore does not prolong the silence: with
    // 3000 ms, a reboot at 0 and another at 1000, it answers again from 3000.
    if (IsSilent(device)) continue;
    // The reply is queued before the silence begins. Silence is checked when a request is handled,
    // not when a reply is sent, so a delayed reply still goes out.
    QueueDiscoveryReply(device, arrival);
    silentUntil_[device] = Clock::now() + options_.rebootSilence;
  }
}

bool DeviceSimulator::IsSilent(std::size_t device) const {
  return Clock::now() < silentUntil_[device];
}

void DeviceSimulator::QueueDiscoveryReply(std::size_t device, const Arrival& arrival) {
  const auto record = EncodeDeviceRecord(devices_[device].settings);
  // A setting too long for its field cannot be encoded; the device then logs the reason and stays
  // quiet.
  if (const auto* overflow = std::get_if<FieldOverflow>(&record)) {
    Log("device " + std::to_string(device) + " cannot answer: " + DescribeOverflow(*overflow));
    return;
  }
  QueueReply(EncodeDiscoveryReply(std::get<RecordBytes>(record)), device, arrival);
}

void DeviceSimulator::QueueReply(std::span<const std::uint8_t> bytes, std::size_t device,
                                 const Arrival& arrival) {
  Clock::duration delay{};
  if (options_.jitter.count() > 0) {
    // Picked in microseconds for finer spread, both ends included: a jitter of 5 ms gives 0 to
    // 5000.
    const auto most = std::chrono::duration_cast<std::chrono::microseconds>(options_.jitter);
    std::uniform_int_distribution<std::chrono::microseconds::rep> pick(0, most.count());
    delay = std::chrono::microseconds(pick(random_));
  }
  // Devices without an address of their own answer from wherever the request
  // arrived.
  const std::uint32_t own = devices_[device].address;
  PendingReply reply{Clock::now() + delay,
                     {bytes.begin(), bytes.end()},
                     own != 0 ? own : arrival.localAddress,
                     arrival.from};
  if (faults_) {
    // Shape takes the reply over and may drop it, alter it or queue it more than once.
    faults_->Shape(std::move(reply), replies_);
  } else {
    replies_.Push(std::move(reply));
  }
}

bool DeviceSimulator::SendDueReplies() {
  std::vector<PendingReply> due;
  std::vector<MultiAddressSocket::Outgoing> outgoing;
  while (true) {
    // Read afresh for each batch, so replies that fall due during sending go out before the loop
    // polls again.
    const auto now = Clock::now();
    while (due.size() < kSendBatch) {
      auto reply = replies_.PopDue(now);
      if (!reply) break;
      due.push_back(std::move(*reply));
    }
    if (due.empty()) return true;
    outgoing.clear();
    for (const PendingReply& reply : due) outgoing.push_back({reply.bytes, reply.source, reply.to});
    // Most replies go many to a system call; one that cannot go at once
    // waits for room on its own.
    for (std::size_t done = 0; done < due.size();) {
      // SendEach tells how many went out. If 3 of 5 do, done is 3, SendReply handles the fourth
      // alone, and the batch goes on with the fifth.
      done += socket_.SendEach(std::span(outgoing).subspan(done));
      if (done < due.size() && !SendReply(due[done++])) return false;
    }
    due.clear();
  }
}

bool DeviceSimulator::SendReply(const PendingReply& reply) {
  const auto describe = [&] {
    return "reply from " + FormatIpv4(reply.source) + " to " + EndpointText(reply.to);
  };
  const auto giveUp = Clock::now() + kSendPatience;
  while (true) {
    switch (socket_.SendFrom(reply.bytes, reply.source, reply.to)) {
      case MultiAddressSocket::Send::kSent:
        return true;
      case MultiAddressSocket::Send::kFailed:
        Log(describe() + " failed: " + LastSocketError());
        // True here means carry on: a reply that failed is given up, while false is kept for Stop.
        return true;
      case MultiAddressSocket::Send::kBufferFull:
        if (WaitForStop(socket_.Native(), POLLOUT, milliseconds(10))) return false;
        break;
      case MultiAddressSocket::Send::kNoBuffers:
        // Being writable says nothing about the system's buffers: just wait.
        if (WaitForStop(kNoSocket, 0, milliseconds(1))) return false;
        break;
    }
    // Checked after the wait, so each reply gets at least one attempt however late it is.
    if (Clock::now() > giveUp) {
      Log(describe() + " dropped: no buffer space");
      return true;
    }
  }
}

bool DeviceSimulator::WaitForStop(NativeSocket socket, short socketEvents, milliseconds timeout) {
  pollfd entries[] = {{wakeFd_, POLLIN, 0}, {socket, socketEvents, 0}};
  // poll ignores an entry with a negative descriptor.
  poll(entries, 2, static_cast<int>(timeout.count()));
  // The wake descriptor is never read, so it stays readable and every later wait sees the stop
  // too.
  return entries[0].revents != 0;
}

void DeviceSimulator::Log(const std::string& line) {
  std::lock_guard lock(logMutex_);
  if (log_) *log_ << line << '\n' << std::flush;
}

}  // namespace brindlemoor::sim
