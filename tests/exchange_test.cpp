/*
 * Exercises the exchange with devices over a simulated network, from the bare receive loop up to
 * the scan, set, reboot and find commands, and measures real waiting times. Devices are played
 * either by Peer sockets, whose datagrams a test scripts byte by byte, or by a Simulator that
 * answers by itself and records the requests it got. A peer has to be bound before the exchange
 * starts, so that the request is queued for it; AnswerWhenAsked then sends the scripted replies
 * once that request has arrived. Outcomes are read from the returned result, the rows in the
 * DeviceTable and the time the call took. Address classification is tested as a plain function,
 * without sockets.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <future>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "exchange/command_exchange.h"
#include "exchange/device_commands.h"
#include "exchange/exchange_socket.h"
#include "exchange/receive_loop.h"
#include "exchange/target_address.h"
#include "protocol/ipv4_text.h"
#include "protocol/packet.h"
#include "res/exchange_words.h"
#include "res/messages.h"
#include "sim/device_simulator.h"
#include "tests/recording_notifier.h"
#include "tests/running_simulator.h"

namespace brindlemoor {
namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;
using Bytes = std::vector<std::uint8_t>;

// The address peers send their replies to, and the one the simulator is expected to see requests
// come from. The parse result is dereferenced unchecked, so the text has to stay a valid address.
const std::uint32_t kToolAddress = *ParseIpv4Text("198.18.0.1");

// For the tests that are not about the protocol's timing. Peers and simulated
// devices answer as soon as their thread runs, which on two busy cores, built
// with sanitizers, takes tens of milliseconds at worst: 100 ms of silence ends
// the exchange after the last answer and not before it.
constexpr ExchangeTiming kShortTiming{100ms, 3000ms};

// A socket standing in for one peer on the simulated network.
class Peer {
 public:
  // Address 0 binds to every local address, so such a peer hears broadcasts as well as requests to
  // single hosts. Port 0 lets the system pick a free port, for peers that just send while another
  // one holds DEVICE_PORT. A failed expectation here marks the test as failed but does not stop
  // it.
  explicit Peer(std::uint32_t address, std::uint16_t port = DEVICE_PORT) {
    EXPECT_TRUE(socket_.Open());
    EXPECT_TRUE(socket_.Bind({address, port})) << LastSocketError();
  }
  void SendToTool(const Bytes& datagram) {
    EXPECT_TRUE(socket_.SendTo(datagram, {kToolAddress, LOCAL_PORT})) << LastSocketError();
  }
  // The next datagram within the timeout, or nothing.
  std::optional<Bytes> Receive(std::chrono::milliseconds timeout = 3000ms) {
    if (socket_.WaitReadable(timeout) != UdpSocket::Wait::kReadable) return std::nullopt;
    // Larger than the requests these tests expect, the longest being 60 bytes, so none is cut. The
    // resize below trims it to the received length; an empty datagram thus gives an empty vector,
    // which is not the same as nothing.
    Bytes buffer(1024);
    UdpSocket::Datagram datagram;
    if (socket_.ReceiveFrom(buffer, datagram) != UdpSocket::Receive::kDatagram) return std::nullopt;
    buffer.resize(datagram.length);
    return buffer;
  }

 private:
  UdpSocket socket_;
};

// A reply as a device would send it, with DHCP off and a fixed static address, so that tests vary
// just the MAC and the serial number. std::get throws when the record cannot be encoded, so both
// texts have to fit their fields.
Bytes DiscoveryReply(const std::string& mac, const std::string& sn = "AB123456") {
  const auto record = std::get<RecordBytes>(EncodeDeviceRecord({0, "10.0.0.5", sn, mac}));
  const auto reply = EncodeDiscoveryReply(record);
  return Bytes(reply.begin(), reply.end());
}

Bytes SetReply(std::uint32_t result) {
  const auto reply = EncodeSetConfigReply(result);
  return Bytes(reply.begin(), reply.end());
}

// Runs `action` on its own thread after `delay`, joined at the end of the scope.
class Later {
 public:
  // The thread starts at once and the delay is slept on it, so the constructor does not block.
  // Whatever the action captures by reference has to be declared before this object, for the
  // destructor waits for the action to finish while those locals still live.
  Later(std::chrono::milliseconds delay, std::function<void()> action)
      : future_(std::async(std::launch::async, [delay, action = std::move(action)] {
          std::this_thread::sleep_for(delay);
          action();
        })) {}
  ~Later() { future_.wait(); }

 private:
  std::future<void> future_;
};

// Runs `answer` on its own thread once `device` has received a request, when
// the exchange is sure to be listening; joined at the end of the scope.
class AnswerWhenAsked {
 public:
  // Takes one datagram off the device's queue, whatever it holds, and gives up after Receive's
  // default 3 s, so that a request that never comes makes Asked() false instead of hanging the
  // test. The device is held by reference and has to outlive this object.
  AnswerWhenAsked(Peer& device, std::function<void()> answer)
      : future_(std::async(std::launch::async, [&device, answer = std::move(answer)] {
          if (!device.Receive()) return false;
          answer();
          return true;
        })) {}
  ~AnswerWhenAsked() {
    // Asked() takes the result out of the future, which is then no longer valid and must not be
    // waited on. For the same reason Asked() can be called once per object; it also blocks until
    // the whole answer has been sent.
    if (future_.valid()) future_.wait();
  }
  // Whether the request reached the device.
  bool Asked() { return future_.get(); }

 private:
  std::future<bool> future_;
};

// Devices with the reboot silence these tests expect unless they say otherwise.
class Simulator : public RunningSimulator {
 public:
  // The tests that let simulated devices reboot pass 500 ms instead of the default.
  explicit Simulator(std::size_t count, std::chrono::milliseconds rebootSilence = 3000ms)
      : RunningSimulator(count, rebootSilence) {}
};

// The outcome of one call. The result is the number of rows added for a discovery, the value in
// the device's reply for a set, and -1 for a command that is not a request; 0 also stands for no
// answer and for a network that could not be used, which networkFailure then tells apart.
struct ExchangeRun {
  int result;
  Clock::duration took;
  std::optional<std::string> networkFailure;
};

// Runs one command to its end on the calling thread. With the timing left out, ExchangeTiming's
// own defaults hold: one second of silence and ten seconds overall.
ExchangeRun Exchange(DeviceTable& table, std::string_view target, std::uint32_t command,
                     RecordingNotifier& notifier, std::span<const std::uint8_t> body = {},
                     ExchangeTiming timing = {}, ReplyWatch* watch = nullptr) {
  ExchangeRequest request{timing};
  request.watch = watch;
  ExchangeReport report;
  const auto start = Clock::now();
  const int result = SendDeviceCommand(table, target, command, body, request, report);
  const auto took = Clock::now() - start;
  // Notices are passed on after the clock has been read, so handling them does not count towards
  // the time taken.
  for (const ExchangeNotice notice : report.notices) notifier.Notify(ExchangeNoticeWords(notice));
  std::optional<std::string> failure;
  if (report.networkFailure) failure = WayFailureWords(*report.networkFailure);
  return {result, took, failure};
}

// The one wait of every exchange, with more datagrams waiting than it takes
// at once: a deadline that passes, or a stop asked for, ends it with the
// rest still unread.
TEST(ReceiveLoopTest, EndsWhileDatagramsStillWait) {
  enum class Ending { kDeadlinePasses, kStopIsAsked };
  for (const Ending ending : {Ending::kDeadlinePasses, Ending::kStopIsAsked}) {
    // Declared before the sockets, so it is destroyed after them.
    SocketLibrary library;
    UdpSocket receiver;
    ASSERT_TRUE(receiver.Open());
    // Done before the flood starts, so that four batches of datagrams find room in the queue.
    receiver.EnlargeReceiveBuffer(kReceiveBufferRequest);
    ASSERT_TRUE(receiver.Bind({kToolAddress, LOCAL_PORT}));
    Peer flood(HostAddress(2));
    const Bytes junk(8, 0x5A);
    for (std::size_t i = 0; i < 4 * kReceiveBatchSize; ++i) flood.SendToTool(junk);
    ASSERT_EQ(receiver.WaitReadable(10s), UdpSocket::Wait::kReadable);

    ReceiveLoop loop({&receiver});
    std::size_t handled = 0;
    // The deadline is asked for anew as the loop runs: it lies infinitely far off until a datagram
    // has been handled, then at the earliest time there is, so it has passed at once. The stop
    // callback turns true at the same moment in the other case. The handler keeps asking for more,
    // so it cannot be what ends the loop.
    const auto end = loop.Run(
        [&] {
          return ending == Ending::kDeadlinePasses && handled > 0
                     ? ReceiveLoop::Clock::time_point::min()
                     : ReceiveLoop::Clock::time_point::max();
        },
        [&](const ReceiveLoop::Arrival&) {
          ++handled;
          return ReceiveLoop::Take::kMore;
        },
        [&] { return ending == Ending::kStopIsAsked && handled > 0; });
    EXPECT_EQ(end, ending == Ending::kDeadlinePasses ? ReceiveLoop::End::kDeadline
                                                     : ReceiveLoop::End::kStopped);
    EXPECT_GT(handled, 0u);
    // The ending is noticed after one batch at the latest, not once the queue has run dry. With
    // four batches sent, the zero wait below then still finds datagrams unread.
    EXPECT_LE(handled, kReceiveBatchSize);
    EXPECT_EQ(receiver.WaitReadable(0ms), UdpSocket::Wait::kReadable);
  }
}

TEST(Discovery, ListsEveryDeviceOnceWithItsLiveAddress) {
  Simulator simulator(3);
  DeviceTable table;
  RecordingNotifier notifier;
  // The result counts new rows: the first discovery adds three, the second hears the same devices
  // again and adds none.
  EXPECT_EQ(Exchange(table, kBroadcastTarget, CMD_DISCOVER, notifier, {}, kShortTiming).result, 3);
  EXPECT_EQ(Exchange(table, kBroadcastTarget, CMD_DISCOVER, notifier, {}, kShortTiming).result, 0);
  ASSERT_EQ(table.RowCount(), 3u);
  const auto devices = simulator->Devices();
  // Relies on rows being listed in the order of the simulator's devices.
  for (std::size_t row = 0; row < 3; ++row) {
    const auto& device = devices.at(row);
    EXPECT_EQ(table.Cell(row, kColumnMac), device.settings.macAddress);
    EXPECT_EQ(table.Cell(row, kColumnSerialNumber), device.settings.serialNumber);
    EXPECT_EQ(table.Cell(row, kColumnLiveIp), FormatIpv4(device.address));
  }
  EXPECT_TRUE(notifier.messages.empty());
}

TEST(Discovery, EndsAfterOneSecondOfSilence) {
  DeviceTable table;
  RecordingNotifier notifier;
  // Nobody is there to answer, so the silence counts from the request. The upper limit leaves half
  // a second for a slow machine.
  const ExchangeRun run = Exchange(table, kBroadcastTarget, CMD_DISCOVER, notifier);
  EXPECT_EQ(run.result, 0);
  EXPECT_GE(run.took, 1000ms);
  EXPECT_LT(run.took, 1500ms);
}

TEST(Discovery, OnlyRepliesRestartTheSilenceAndNothingElseEndsTheCollection) {
  // Half a second leaves 150 ms between each datagram and the silence's end.
  const ExchangeTiming timing{500ms, 3000ms};
  struct Case {
    const char* name;
    Bytes stray;  // from another address, 300 ms after the request
    int found;    // the device answers 650 ms after it: heard only when the stray was a reply
  };
  // Traced with 500 ms of silence: a stray that is no reply leaves the end at 500 ms, so the
  // device's answer at 650 ms comes too late and nothing is found. A stray reply at 300 ms moves
  // the end to 800 ms, the answer at 650 ms is heard and moves it to 1150 ms, and both senders are
  // listed, which makes 2.
  const Case cases[] = {
      {"foreign datagram", Bytes{1, 2, 3, 4, 5, 6, 7, 8, 9}, 0},
      {"empty datagram", Bytes{}, 0},
      {"oversized datagram", Bytes(600, 0x21), 0},
      {"set reply", SetReply(1), 0},
      {"another device's reply", DiscoveryReply("00:00:00:00:00:02"), 2},
  };
  for (const auto& c : cases) {
    // Holds the device port on every address to catch the broadcast. The two senders take free
    // ports of their own instead.
    Peer listener(0);
    Peer stranger(HostAddress(2), 0);
    Peer device(HostAddress(1), 0);
    DeviceTable table;
    RecordingNotifier notifier;
    AnswerWhenAsked answers(listener, [&] {
      std::this_thread::sleep_for(300ms);
      stranger.SendToTool(c.stray);
      std::this_thread::sleep_for(350ms);
      device.SendToTool(DiscoveryReply("00:00:00:00:00:01"));
    });
    const ExchangeRun run = Exchange(table, kBroadcastTarget, CMD_DISCOVER, notifier, {}, timing);
    // Waits until the answer at 650 ms has been sent, even when the exchange ended earlier, so
    // that it cannot reach the exchange of the next case.
    EXPECT_TRUE(answers.Asked()) << c.name;
    EXPECT_EQ(run.result, c.found) << c.name;
    if (c.found > 0) {
      EXPECT_GE(run.took, 1150ms) << c.name;
    } else {
      EXPECT_GE(run.took, 500ms) << c.name;
      EXPECT_LT(run.took, 650ms) << c.name;
    }
  }
}

TEST(Discovery, ShortDatagramsNeverShowLeftoversOfEarlierOnes) {
  Peer device(HostAddress(1));
  DeviceTable table;
  RecordingNotifier notifier;
  const Bytes full = DiscoveryReply("00:00:00:00:00:01", "FULL0001");
  AnswerWhenAsked replies(device, [&] {
    device.SendToTool(full);
    device.SendToTool(Bytes(full.begin(), full.begin() + 7));  // no header: never a reply
    device.SendToTool(
        Bytes(full.begin(), full.begin() + 30));  // a reply that ends inside its serial number
  });
  // The full reply and the one cut at 30 bytes add a row each, the one of 7 bytes none.
  EXPECT_EQ(Exchange(table, "198.18.1.1", CMD_DISCOVER, notifier, {}, kShortTiming).result, 2);
  EXPECT_TRUE(replies.Asked());
  ASSERT_EQ(table.RowCount(), 2u);
  // Byte 30 falls two characters into the serial number, hence "FU" and an empty MAC. If bytes of
  // the first datagram were still read from the buffer, this row would show FULL0001 and the MAC
  // of the first.
  EXPECT_THAT(table.RowAt(1), testing::ElementsAre("2", "FU", "0", "10.0.0.5", "", "198.18.1.1"));
}

TEST(Discovery, EndsAtTheOverallBoundUnderAnEndlessStream) {
  Peer stranger(HostAddress(2));
  DeviceTable table;
  RecordingNotifier notifier;
  // Declared before the thread that reads it, so it outlives that thread.
  std::atomic<bool> flooding{true};
  // Replies, since only replies keep a collection going, four to a silence.
  Later flood(0ms, [&] {
    while (flooding) {
      stranger.SendToTool(DiscoveryReply("00:00:00:00:00:02"));
      std::this_thread::sleep_for(100ms);
    }
  });
  // A reply each 100 ms keeps the 400 ms of silence from running out, so just the bound of 1200 ms
  // can end this.
  const ExchangeRun run =
      Exchange(table, kBroadcastTarget, CMD_DISCOVER, notifier, {}, {400ms, 1200ms});
  // Has to be cleared before the scope ends: the destructor of the flood waits for its loop, which
  // runs until this is false.
  flooding = false;
  // The same device answers many times but is listed once.
  EXPECT_EQ(run.result, 1);
  EXPECT_GE(run.took, 1200ms);
  EXPECT_LT(run.took, 1600ms);
  // Checks the default bound by its value, which spares the test a wait of ten seconds.
  EXPECT_EQ(ExchangeTiming{}.overallBound, 10000ms);
}

TEST(Exchange, SendsExactlyTheGoldenBytesToPort8010) {
  Peer device(HostAddress(1));
  DeviceTable table;
  RecordingNotifier notifier;
  const auto record =
      std::get<RecordBytes>(EncodeDeviceRecord({1, "10.0.0.7", "AB123456", "00:1a:2B:3c:4D:5e"}));
  const Bytes header = {0x21, 0x33, 0x12, 0x34};
  struct Case {
    std::uint32_t command;
    std::span<const std::uint8_t> body;
    std::size_t size;
  };
  // A request without a body is the 8-byte header alone; the set request adds the 52 bytes of the
  // record, which makes 60.
  const Case cases[] = {{CMD_DISCOVER, {}, 8}, {CMD_REBOOT, {}, 8}, {CMD_SET_CONFIG, record, 60}};
  for (const auto& c : cases) {
    Exchange(table, "198.18.1.1", c.command, notifier, c.body, kShortTiming);
    // The request has been waiting in the peer's queue since the exchange ran. One datagram is
    // taken per case; a second one sent by the same exchange would be read as the next case's
    // request and fail there.
    const auto received = device.Receive();
    ASSERT_TRUE(received) << c.command;
    ASSERT_EQ(received->size(), c.size) << c.command;
    EXPECT_TRUE(std::equal(header.begin(), header.end(), received->begin()));
    EXPECT_EQ((*received)[4], c.command);
    // The body starts right after the 8-byte header. For the two commands without one the range is
    // empty and this holds trivially.
    EXPECT_TRUE(std::equal(c.body.begin(), c.body.end(), received->begin() + 8));
  }
}

TEST(Exchange, UnknownCommandReturnsMinusOneAndSendsNothing) {
  Peer device(HostAddress(1));
  DeviceTable table;
  RecordingNotifier notifier;
  // The codes of the two replies are known to the protocol, yet they are not requests and are
  // refused like the unknown numbers.
  for (std::uint32_t command :
       {0u, std::uint32_t{CMD_DISCOVER_REPLY}, std::uint32_t{CMD_SET_CONFIG_REPLY}, 0x16u}) {
    EXPECT_EQ(Exchange(table, "198.18.1.1", command, notifier).result, -1);
  }
  // One wait after the loop covers all four calls, since anything they had sent would be queued
  // here.
  EXPECT_EQ(device.Receive(300ms), std::nullopt);
}

TEST(Exchange, OnlyTheLimitedBroadcastTextBroadcasts) {
  Simulator simulator(2);
  DeviceTable table;
  RecordingNotifier notifier;
  // A directed broadcast needs the permission that only "255.255.255.255" gets,
  // and a text that is no address becomes all-ones without it: both send nothing.
  const std::pair<const char*, const char*> cases[] = {
      {"198.18.255.255", "Cannot send to 198.18.255.255: Permission denied"},
      {"hello", "Cannot send to hello: not an IPv4 address"}};
  for (const auto& [target, failure] : cases) {
    const ExchangeRun run = Exchange(table, target, CMD_DISCOVER, notifier, {}, kShortTiming);
    EXPECT_EQ(run.result, 0) << target;
    EXPECT_EQ(run.networkFailure, failure);
  }
  // The log is read before the exchange below, which does reach a device.
  EXPECT_TRUE(simulator->Requests().empty());
  EXPECT_TRUE(notifier.messages.empty());
  // A single address reaches one of the two devices, so one row is added, and row 0 is the second
  // device.
  EXPECT_EQ(Exchange(table, "198.18.1.2", CMD_DISCOVER, notifier, {}, kShortTiming).result, 1);
  EXPECT_EQ(table.Cell(0, kColumnLiveIp), "198.18.1.2");
}

TEST(Exchange, PortHeldByAnotherProgramIsReportedAtOnce) {
  // Takes the tool's own port on every address, so the exchange cannot open it.
  Peer holder(0, LOCAL_PORT);
  DeviceTable table;
  RecordingNotifier notifier;
  for (std::uint32_t command : {CMD_DISCOVER, CMD_SET_CONFIG, CMD_REBOOT}) {
    const ExchangeRun run = Exchange(table, kBroadcastTarget, command, notifier);
    EXPECT_EQ(run.result, 0);
    // Default timing is used on purpose: had the exchange waited for replies, a full second would
    // have passed.
    EXPECT_LT(run.took, 200ms);
    ASSERT_TRUE(run.networkFailure);
    EXPECT_THAT(*run.networkFailure, testing::HasSubstr("8011"));
    EXPECT_THAT(*run.networkFailure, testing::HasSubstr("in use"));
  }
  // Said by the command that ran the exchange, not while it runs.
  EXPECT_TRUE(notifier.messages.empty());
}

TEST(Exchange, AsksForALargeReceiveBuffer) {
  CNetProcApp exchange;
  ASSERT_TRUE(exchange.OpenEndpoint(kBroadcastTarget));
  // More than 1 MiB, as reported once the endpoint is open; no command has to run for it.
  EXPECT_GT(exchange.ReceiveBufferBytes(), 1 << 20);
}

TEST(SetConfig, AcceptsTheResultOnlyFromTheDeviceItWentTo) {
  const auto record =
      std::get<RecordBytes>(EncodeDeviceRecord({1, "198.18.1.3", "AB123456", "00:1a:2B:3c:4D:5e"}));
  // The same address as in the record above, 198.18.1.3. The exchange gets it separately, for a
  // device may already answer from its new address.
  const std::uint32_t requestedStatic = HostAddress(3);
  struct Case {
    const char* name;
    std::string target;
    std::vector<std::pair<int, std::uint32_t>> replies;  // host number, result, in order
    int expected;
  };
  const Case cases[] = {
      {"device answers", "198.18.1.1", {{1, 1}}, 1},
      {"device refuses", "198.18.1.1", {{1, 0}}, 0},
      {"any non-zero counts", "198.18.1.1", {{1, 0x80}}, 0x80},
      {"stranger first, then the device", "198.18.1.1", {{2, 1}, {1, 0}}, 0},
      {"stranger only", "198.18.1.1", {{2, 1}}, 0},
      {"answer from the requested static address", "198.18.1.1", {{2, 1}, {3, 7}}, 7},
      {"target named in another form", "198.18.257", {{2, 1}, {1, 5}}, 5},
      {"broadcast: first reply from anyone", "255.255.255.255", {{2, 9}, {1, 0}}, 9},
  };
  for (const auto& c : cases) {
    // The device hears its request on every address, the broadcast included.
    Peer device(0);
    // The device port is taken by the socket above, so replies leave from other ports. They are
    // still accepted, which shows that the sender's address decides and its port does not.
    Peer peers[] = {Peer(HostAddress(1), 0), Peer(HostAddress(2), 0), Peer(HostAddress(3), 0)};
    DeviceTable table;
    RecordingNotifier notifier;
    AnswerWhenAsked replies(device, [&] {
      for (const auto& [host, result] : c.replies) {
        peers[host - 1].SendToTool(SetReply(result));
        // Keeps the replies in their listed order, and is well below the 100 ms of silence that
        // would end the wait.
        std::this_thread::sleep_for(20ms);
      }
    });
    ExchangeRequest request{kShortTiming};
    request.requestedStaticAddress = requestedStatic;
    ExchangeReport report;
    // Called directly, since the Exchange helper does not set the requested static address.
    EXPECT_EQ(SendDeviceCommand(table, c.target, CMD_SET_CONFIG, record, request, report),
              c.expected)
        << c.name;
    EXPECT_TRUE(replies.Asked()) << c.name;
  }
}

TEST(SetConfig, WaitIgnoresDiscoveryRepliesAndEndsOneSecondAfterTheRequest) {
  Peer device(HostAddress(1));
  DeviceTable table;
  RecordingNotifier notifier;
  const auto record =
      std::get<RecordBytes>(EncodeDeviceRecord({0, "10.0.0.1", "AB123456", "00:1a:2B:3c:4D:5e"}));
  // Half way through the second, which it must not restart.
  AnswerWhenAsked replies(device, [&] {
    std::this_thread::sleep_for(500ms);
    device.SendToTool(DiscoveryReply("00:00:00:00:00:01"));
  });
  const ExchangeRun run = Exchange(table, "198.18.1.1", CMD_SET_CONFIG, notifier, record);
  EXPECT_TRUE(replies.Asked());
  EXPECT_EQ(run.result, 0);
  EXPECT_GE(run.took, 1000ms);
  // Had the reply at 500 ms restarted the second, the wait would have lasted until 1500 ms.
  EXPECT_LT(run.took, 1500ms) << "a discovery reply is no answer to a set request";
  EXPECT_EQ(table.RowCount(), 0u);
}

// An adapter that is up and can broadcast; tests switch either off afterwards. The address has to
// parse, as it is dereferenced unchecked.
NetworkAdapter Adapter(std::string name, std::string_view address, int prefixLength) {
  NetworkAdapter adapter;
  adapter.name = std::move(name);
  adapter.address = *ParseIpv4Text(address);
  adapter.prefixLength = prefixLength;
  adapter.up = adapter.canBroadcast = true;
  return adapter;
}

// What an address reaches, given a computer on 192.168.1.0/24, on a
// point-to-point link and with an adapter that is down.
TEST(TargetAddress, SaysWhatAnAddressReaches) {
  NetworkAdapter pointToPoint = Adapter("ppp0", "10.3.0.1", 24);
  pointToPoint.canBroadcast = false;
  NetworkAdapter down = Adapter("eth1", "172.16.0.1", 16);
  down.up = false;
  const std::vector<NetworkAdapter> adapters{Adapter("eth0", "192.168.1.20", 24), pointToPoint,
                                             down};
  struct Case {
    std::string_view address;
    TargetKind kind;
    std::string adapter;  // whose broadcast address it is
  };
  const Case cases[] = {
      {"192.168.1.7", TargetKind::kOnAdapterNetwork, ""},
      {"192.168.1.20", TargetKind::kOnAdapterNetwork, ""},
      {"10.3.0.255", TargetKind::kOnAdapterNetwork, ""},  // a link that cannot broadcast
      {"192.168.2.7", TargetKind::kRouted, ""},
      {"172.16.0.9", TargetKind::kRouted, ""},      // its adapter is down
      {"172.16.255.255", TargetKind::kRouted, ""},  // its adapter is down
      {"223.255.255.254", TargetKind::kRouted, ""},
      {"1.0.0.0", TargetKind::kRouted, ""},
      {"192.168.1.255", TargetKind::kDirectedBroadcast, "eth0 (192.168.1.20/24)"},
      {"255.255.255.255", TargetKind::kLimitedBroadcast, ""},
      {"224.0.0.1", TargetKind::kMulticast, ""},
      {"239.255.255.250", TargetKind::kMulticast, ""},
      {"0.0.0.0", TargetKind::kThisNetwork, ""},
      {"0.255.255.255", TargetKind::kThisNetwork, ""},
      {"240.0.0.1", TargetKind::kReserved, ""},
      {"255.255.255.254", TargetKind::kReserved, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.address);
    const TargetAddress target = ClassifyTarget(*ParseIpv4Text(c.address), adapters);
    EXPECT_EQ(target.kind, c.kind);
    // An adapter is named for a directed broadcast alone; the other kinds expect none, even for an
    // address on an adapter's network.
    EXPECT_EQ(target.adapter ? target.adapter->Describe() : "", c.adapter);
  }
  // Without any adapter, every host address is only the routes' to reach.
  EXPECT_EQ(ClassifyTarget(*ParseIpv4Text("192.168.1.255"), {}).kind, TargetKind::kRouted);
}

// The commands work on the table and the notifier of the fixture, so these are declared first:
// they are built before the commands and destroyed after them.
class CommandsTest : public testing::Test {
 protected:
  DeviceTable table;
  RecordingNotifier notifier;
  DeviceCommands commands{table, notifier, kCommandWords, kShortTiming};
};

TEST_F(CommandsTest, ScanCountsBothPasses) {
  Simulator simulator(2);
  table.AddDeviceRow({0, "", "", "stale"}, "198.18.9.9");
  const auto outcome = commands.Scan();
  // The first pass lists both devices and the second adds none, so the sum is 2. The stale row is
  // dropped by the scan and not counted.
  EXPECT_EQ(outcome.message, "2 device found！");
  EXPECT_EQ(table.RowCount(), 2u);
  const auto requests = simulator->Requests();
  // One request per pass: the simulator records a broadcast once, not once for each device that
  // hears it.
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].to, kAllOnesAddress);
  EXPECT_EQ(requests[0].from, (Ipv4Endpoint{kToolAddress, LOCAL_PORT}));
}

// With the timing the programs use: each pass ends a second after its last
// reply, or after its request when none came.
TEST_F(CommandsTest, ScanRecordsWhenEachPassSentHeardLastAndEnded) {
  DeviceCommands asTheProgramsRunIt{table, notifier, kCommandWords};
  struct Case {
    std::size_t devices;
    bool heard;
  };
  for (const Case c : {Case{0, false}, Case{2, true}}) {
    // Left empty when no device is wanted, so that nothing answers. It lives for one round, and
    // its devices are gone before the next.
    std::optional<Simulator> simulator;
    if (c.devices > 0) simulator.emplace(c.devices);
    std::vector<ExchangeTimes> times;
    // Registered again in each round, as the vector it points to belongs to that round.
    asTheProgramsRunIt.RecordExchangeTimes(&times);
    asTheProgramsRunIt.Scan();
    ASSERT_EQ(times.size(), 2u) << c.devices;
    for (const ExchangeTimes& pass : times) {
      EXPECT_EQ(pass.lastReply.has_value(), c.heard) << c.devices;
      // The silence starts at the last reply, or at the request when there was none.
      const auto silenceFrom = pass.lastReply.value_or(pass.sent);
      EXPECT_LE(pass.sent, silenceFrom);
      EXPECT_GE(pass.ended - silenceFrom, 1000ms) << c.devices;
    }
    // The passes run one after the other: the second request is sent once the first wait is over.
    EXPECT_LE(times[0].ended, times[1].sent);
  }
}

TEST_F(CommandsTest, ScanWithNoDeviceReportsZero) {
  EXPECT_EQ(commands.Scan().message, "0 device found！");
}

TEST_F(CommandsTest, SetSendsTheSelectedRowAsItShows) {
  Simulator simulator(2);
  commands.Scan();
  // The edits change the table alone; the device learns of them when the row is read back and sent
  // below.
  table.SetCell(1, kColumnSerialNumber, "NEWSN001");
  table.SetCell(1, kColumnStaticIp, "10.9.8.7");
  table.SetCell(1, kColumnDhcp, "1");
  const auto outcome = commands.SetConfig(table.ReadRow(1));
  EXPECT_EQ(outcome.message, messages::kSuccess);
  const auto requests = simulator->Requests();
  // Two discovery passes and the set request, which is therefore the last.
  ASSERT_EQ(requests.size(), 3u);
  const auto& set = requests.back();
  // The request goes to the live address of the row, not to the static address just typed in.
  EXPECT_EQ(set.to, HostAddress(2));
  const auto expected = std::get<RecordBytes>(
      EncodeDeviceRecord({1, "10.9.8.7", "NEWSN001", table.Cell(1, kColumnMac)}));
  ASSERT_EQ(set.bytes.size(), 60u);
  EXPECT_TRUE(std::equal(expected.begin(), expected.end(), set.bytes.begin() + 8));
  EXPECT_EQ(simulator->Devices().at(1).settings.serialNumber, "NEWSN001");
}

TEST_F(CommandsTest, SetOutcomes) {
  Simulator simulator(1);
  struct Case {
    const char* name;
    int column;
    std::string text;
    CommandStatus status;
    std::string_view message;
    std::string detail;
  };
  // Each case changes one cell of a row that is otherwise fine. A text too long for its field is
  // refused before anything is sent, while "abc" fits, is sent, and is turned down by the device.
  // That refusal and plain silence give the same message without detail; detail is filled in where
  // the cause is known on this side.
  const Case cases[] = {
      {"static address too long for its field", kColumnStaticIp, "00000000000010.1",
       CommandStatus::kRefusedInput, messages::kFormatError,
       "STATIC IP is 16 bytes long; at most 15 fit"},
      {"serial filled to full width by the device", kColumnSerialNumber, "ABCDEFGHIJKL",
       CommandStatus::kRefusedInput, messages::kFormatError, "SN is 12 bytes long; at most 11 fit"},
      {"device refuses the settings", kColumnStaticIp, "abc", CommandStatus::kFailed,
       messages::kFail, ""},
      {"live address that is no address", kColumnLiveIp, "hello", CommandStatus::kNetworkUnusable,
       messages::kFail, "Cannot send to hello: not an IPv4 address"},
      {"no device at the address", kColumnLiveIp, "198.18.1.50", CommandStatus::kFailed,
       messages::kFail, ""},
      // The row names no adapter: the routes lead out of v0, to nobody.
      {"address on no adapter's network", kColumnLiveIp, "203.0.113.9", CommandStatus::kFailed,
       messages::kFail, messages::NotOnAnyAdapterNetwork("203.0.113.9")},
      {"the row as listed", kColumnDhcp, "0", CommandStatus::kSuccess, messages::kSuccess, ""},
  };
  for (const auto& c : cases) {
    table.Clear();
    // Taken from the device's current settings in each round, so that an edit of one case does not
    // carry over to the next.
    table.AddDeviceRow(simulator->Devices().at(0).settings, "198.18.1.1");
    table.SetCell(0, c.column, c.text);
    // The simulator's log grows over all cases, so just the difference tells about this one.
    const auto before = simulator->Requests().size();
    const CommandOutcome outcome = commands.SetConfig(table.ReadRow(0));
    EXPECT_EQ(outcome.status, c.status) << c.name;
    EXPECT_EQ(outcome.message, c.message) << c.name;
    EXPECT_EQ(outcome.detail, c.detail) << c.name;
    const bool sent = c.status != CommandStatus::kRefusedInput;
    // A request reaches the simulator when the input was accepted and the live address was left
    // alone; the changed live addresses lead to no simulated device. That leaves the "abc" case
    // and the last one.
    EXPECT_EQ(simulator->Requests().size() > before, sent && c.column != kColumnLiveIp) << c.name;
  }
}

TEST_F(CommandsTest, RebootSucceedsWhenTheListedDeviceAnswers) {
  Simulator simulator(2, 500ms);
  commands.Scan();
  const auto outcome = commands.Reboot(table.ReadRow(1));
  EXPECT_EQ(outcome.message, messages::kRebootSuccess);
  // The answer after the reboot comes from a device already listed, so it adds no row.
  EXPECT_EQ(table.RowCount(), 2u);
  EXPECT_EQ(simulator->Requests().back().to, HostAddress(2));
}

TEST_F(CommandsTest, RebootOutcomes) {
  Peer device(HostAddress(1));
  Peer other(HostAddress(2));
  struct Case {
    const char* name;
    std::function<void()> answer;
    std::string_view message;
    std::size_t added;
    std::string detail = "";
  };
  const Case cases[] = {
      {"no answer", [] {}, messages::kFail, 0},
      {"answer from the target address",
       [&] { device.SendToTool(DiscoveryReply("00:00:00:00:00:01")); }, messages::kRebootSuccess,
       0},
      // Another address is another row, yet the MAC tells it is the device asked.
      {"answer with the row's MAC from another address",
       [&] { other.SendToTool(DiscoveryReply("00:00:00:00:00:01")); }, messages::kRebootSuccess, 1},
      // A stranger's reply lists it, but says nothing of the device asked.
      {"new device answers", [&] { other.SendToTool(DiscoveryReply("00:00:00:00:00:02")); },
       messages::kFail, 1},
      {"listed stranger answers", [&] { other.SendToTool(DiscoveryReply("00:00:00:00:00:03")); },
       messages::kFail, 0},
      // The address now belongs to another device: its answer is not the row's,
      // and the listed MAC answering from a new address is a row of its own.
      {"another device answers from the target address",
       [&] { device.SendToTool(DiscoveryReply("00:00:00:00:00:03")); }, messages::kFail, 1,
       "the device answering at 198.18.1.1 has MAC 00:00:00:00:00:03, not 00:00:00:00:00:01"},
      {"another device, then the row's own from its new address",
       [&] {
         device.SendToTool(DiscoveryReply("00:00:00:00:00:04"));
         other.SendToTool(DiscoveryReply("00:00:00:00:00:01"));
       },
       messages::kRebootSuccess, 2},
  };
  for (const auto& c : cases) {
    table.Clear();
    table.AddDeviceRow({0, "", "", "00:00:00:00:00:01"}, "198.18.1.1");
    table.AddDeviceRow({0, "", "", "00:00:00:00:00:03"}, "198.18.1.2");
    AnswerWhenAsked answer(device, c.answer);
    const CommandOutcome outcome = commands.Reboot(table.ReadRow(0));
    // Needed above all for the case without an answer, where it shows that the request did go out
    // and the failure is due to silence.
    EXPECT_TRUE(answer.Asked()) << c.name;
    EXPECT_EQ(outcome.message, c.message) << c.name;
    EXPECT_EQ(outcome.detail, c.detail) << c.name;
    EXPECT_EQ(table.RowCount(), 2 + c.added) << c.name;
  }
}

TEST_F(CommandsTest, RebootOfEveryDeviceCountsAnyAnswer) {
  Simulator simulator(2, 500ms);
  // Without a MAC there is no particular device to wait for, so a reply from either one is a
  // success.
  const CommandOutcome outcome = commands.RebootDevice(kBroadcastTarget, std::nullopt);
  EXPECT_EQ(outcome.status, CommandStatus::kSuccess);
  EXPECT_EQ(outcome.message, messages::kRebootSuccess);
  // A reboot is sent once, unlike a scan with its two passes.
  ASSERT_EQ(simulator->Requests().size(), 1u);
  EXPECT_EQ(simulator->Requests()[0].to, kAllOnesAddress);
}

TEST_F(CommandsTest, ScanThatCannotOpenThePortLeavesTheListAsItWas) {
  table.AddDeviceRow({0, "10.0.0.1", "SERIAL01", "00:00:00:00:00:01"}, "198.18.1.1");
  Peer holder(0, LOCAL_PORT);
  const CommandOutcome outcome = commands.Scan();
  EXPECT_EQ(outcome.status, CommandStatus::kNetworkUnusable);
  EXPECT_THAT(outcome.message, testing::StartsWith("Cannot listen on UDP port 8011: "));
  // A scan that can run drops the old rows, so the port has to be open before the list is cleared;
  // otherwise a failed scan would lose it.
  ASSERT_EQ(table.RowCount(), 1u);
  EXPECT_EQ(table.Cell(0, kColumnMac), "00:00:00:00:00:01");
  EXPECT_TRUE(notifier.messages.empty());
}

// A search scans afresh and counts the rows showing the MAC; hex digits
// match in either case, so the two devices that differ only in case are both
// seen.
TEST_F(CommandsTest, FindDeviceTellsWhetherOneRowShowsTheMac) {
  auto devices = sim::MakeDevices(3, HostAddress(1));
  devices[1].settings.macAddress = "02:00:00:00:00:0a";
  devices[2].settings.macAddress = "02:00:00:00:00:0A";
  sim::SimulatorOptions options;
  options.firstAddress = HostAddress(1);
  RunningSimulator simulator(options, devices);
  struct Case {
    std::string mac;
    DeviceSearch::Status status;
    std::vector<std::string> liveAddresses;
  };
  const Case cases[] = {
      {"02:00:00:00:00:01", DeviceSearch::Status::kFound, {"198.18.1.1"}},
      {"02:00:00:00:00:99", DeviceSearch::Status::kAbsent, {}},
      {"02:00:00:00:00:0a", DeviceSearch::Status::kSeenSeveralTimes, {"198.18.1.2", "198.18.1.3"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mac);
    // If this row survived the scan, the first search would see its MAC twice and the second would
    // find one that is absent.
    table.AddDeviceRow({0, "", "", c.mac}, "198.18.9.9");  // stale: a fresh scan replaces it
    const std::size_t sentBefore = simulator->Requests().size();
    const DeviceSearch search = commands.FindDevice(c.mac);
    EXPECT_EQ(search.status, c.status);
    EXPECT_EQ(search.scan.status, CommandStatus::kSuccess);
    EXPECT_EQ(simulator->Requests().size(), sentBefore + 2) << "two discovery passes";
    std::vector<std::string> liveAddresses;
    for (const std::size_t row : search.rows) {
      liveAddresses.push_back(table.Cell(row, kColumnLiveIp));
      // Stops the test on a null adapter, which the next line would dereference.
      ASSERT_NE(table.AdapterOf(row), nullptr);
      EXPECT_EQ(table.AdapterOf(row)->name, "v0");
    }
    // Sorted so that the comparison does not depend on the order in which the devices answered.
    std::sort(liveAddresses.begin(), liveAddresses.end());
    EXPECT_EQ(liveAddresses, c.liveAddresses);
  }
}

TEST_F(CommandsTest, FindDeviceOfANetworkThatCannotBeUsedSaysWhy) {
  Peer holder(0, LOCAL_PORT);
  const DeviceSearch search = commands.FindDevice("02:00:00:00:00:01");
  // A scan that could not run is told apart from a MAC that is absent, as nothing is known about
  // the device then.
  EXPECT_EQ(search.status, DeviceSearch::Status::kScanFailed);
  EXPECT_EQ(search.scan.status, CommandStatus::kNetworkUnusable);
  EXPECT_THAT(search.scan.message, testing::StartsWith("Cannot listen on UDP port 8011: "));
  EXPECT_TRUE(search.rows.empty());
}

}  // namespace
}  // namespace brindlemoor
