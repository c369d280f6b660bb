// The simulator's faults on their own: how they are written, what each one
// makes of a reply, and that junk is junk to the tool. Nothing here sends.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "exchange/reply_intake.h"
#include "protocol/ipv4_text.h"
#include "protocol/packet.h"
#include "sim/fault_injection.h"
#include "sim/fault_options.h"
#include "sim/junk_datagrams.h"

namespace brindlemoor::sim {
namespace {

using Bytes = std::vector<std::uint8_t>;
using testing::HasSubstr;

// Addresses are held as numbers with the first octet in the highest byte: 0xC6 is 198, 0x12 is 18,
// then 1 and 1. The fault texts below spell the same addresses, so a change here must be made in
// those strings too.
constexpr std::uint32_t kDevice = 0xC6120101;  // 198.18.1.1
constexpr std::uint32_t kOther = 0xC612013C;   // 198.18.1.60
constexpr std::uint32_t kTool = 0xC6120001;    // 198.18.0.1

// All the faults go into one FaultOptions, and the fields are checked only after the last one, so
// a fault that wiped what an earlier one had set would fail here.
TEST(AddFault, TakesEachFaultInItsForm) {
  FaultOptions faults;
  for (const char* text :
       {"drop=0.25", "duplicate", "twice-from=198.18.1.60", "junk", "empty", "oversized", "short",
        "full-width", "non-gbk", "stranger-set-reply=198.18.1.61", "forgetful=02:00:00:00:00:07",
        "junk-flood=100000", "lose-set-replies"}) {
    EXPECT_EQ(AddFault(text, faults), std::nullopt) << text;
  }
  EXPECT_EQ(faults.dropShare, 0.25);
  EXPECT_TRUE(faults.duplicate && faults.junk && faults.empty && faults.oversized &&
              faults.shortReplies && faults.fullWidthTexts && faults.nonGbkTexts &&
              faults.loseSetReplies);
  EXPECT_EQ(faults.twiceFrom, kOther);
  EXPECT_EQ(faults.strangerSetReply, kOther + 1);
  EXPECT_EQ(faults.junkFloodRate, 100000u);
  EXPECT_EQ(faults.forgetfulMac, "02:00:00:00:00:07");
  EXPECT_TRUE(faults.ShapesReplies());
  // Options with no fault set are the baseline: ShapesReplies must be false until a fault that
  // alters replies is added.
  EXPECT_FALSE(FaultOptions{}.ShapesReplies());
  FaultOptions floodOnly;
  floodOnly.junkFloodRate = 5;
  EXPECT_FALSE(floodOnly.ShapesReplies()) << "the flood shapes no reply";
}

TEST(AddFault, RefusesWhatItCannotRead) {
  struct Case {
    const char* text;
    const char* complaint;
  };
  const Case cases[] = {
      {"", "unknown fault"},
      {"bogus", "unknown fault \"bogus\""},
      {"Duplicate", "unknown fault"},
      {"duplicate=1", "takes no value"},
      {"drop", "share from 0 to 1"},
      {"drop=", "share from 0 to 1"},
      {"drop=1.5", "share from 0 to 1"},
      {"drop=-0.1", "share from 0 to 1"},
      {"drop=0.3x", "share from 0 to 1"},
      {"drop=nan", "share from 0 to 1"},
      {"twice-from", "host address"},
      {"twice-from=300.1.1.1", "host address"},
      {"twice-from=255.255.255.255", "host address"},
      {"stranger-set-reply=0.0.0.0", "host address"},
      {"junk-flood=0", "datagrams per second"},
      {"junk-flood=10000001", "datagrams per second"},
      {"junk-flood=-5", "datagrams per second"},
      {"junk-flood=1e5", "datagrams per second"},
      {"forgetful", "MAC text"},
  };
  for (const Case& c : cases) {
    FaultOptions faults;
    const auto refusal = AddFault(c.text, faults);
    // An assertion that ends the test, because the next line dereferences the refusal.
    ASSERT_TRUE(refusal) << c.text;
    EXPECT_THAT(*refusal, HasSubstr(c.complaint)) << c.text;
  }
}

TEST(JunkDatagrams, NoneIsEverTakenForAReply) {
  std::mt19937 random(3);
  for (const JunkKind kind : kEveryJunkKind) {
    for (int sample = 0; sample < 500; ++sample) {
      const Bytes junk = MakeJunk(kind, random);
      SCOPED_TRACE(testing::Message()
                   << "kind " << static_cast<int>(kind) << ": " << testing::PrintToString(junk));
      const UdpSocket::Datagram datagram{junk.size(), false, {kDevice, 8010}};
      if (!IsWithinProtocolSize(datagram)) {
        EXPECT_EQ(kind, JunkKind::kOversized);
        continue;
      }
      DeviceTable table;
      ReplyWatch watch{{kDevice, std::nullopt, "02:00:00:00:00:01", std::nullopt}, false, {}};
      EXPECT_EQ(TakeDiscoveryReply(junk, kDevice, 0, nullptr, {}, table, &watch), 0);
      EXPECT_FALSE(watch.answered);
      EXPECT_FALSE(watch.otherMac);
      EXPECT_EQ(TakeSetResult(junk, kDevice, 0, {kAllOnesAddress, std::nullopt, std::nullopt, 0}),
                std::nullopt);
    }
  }
}

// The one rule for whose reply answers a request, for every kind of request.
TEST(ReplyCredit, WhoseReplyCounts) {
  constexpr std::uint32_t kOther = 0xC6120102;      // 198.18.1.2
  constexpr std::uint32_t kRequested = 0xC6120163;  // 198.18.1.99
  // The members are the target, the static address asked for, the MAC and the way the request went
  // out. An absent way matches any, as the broadcast row with way 3 shows.
  const AwaitedAnswer set{kDevice, kRequested, std::nullopt, 1};
  const AwaitedAnswer broadcast{kAllOnesAddress, std::nullopt, std::nullopt, std::nullopt};
  // With a MAC the MAC decides first: the right one counts even from a new address, while a wrong
  // one from the target means another device now holds that address. Without a MAC only the
  // address is left to judge by, so the reply ending in 0b counts when it comes from the target.
  const AwaitedAnswer reboot{kDevice, std::nullopt, "02:00:00:00:00:0a", std::nullopt};
  const AwaitedAnswer rebootWithoutMac{kDevice, std::nullopt, std::nullopt, std::nullopt};
  struct Case {
    const char* name;
    // A reference, so the awaited answers above must outlive the table.
    const AwaitedAnswer& awaited;
    std::uint32_t from;
    std::size_t way;
    std::optional<std::string_view> mac;
    Credit credit;
  };
  const Case cases[] = {
      {"set: from the target", set, kDevice, 1, std::nullopt, Credit::kItsAnswer},
      {"set: from the static address asked for", set, kRequested, 1, std::nullopt,
       Credit::kItsAnswer},
      {"set: from another address", set, kOther, 1, std::nullopt, Credit::kNotItsAnswer},
      {"set: from the target, through another way", set, kDevice, 0, std::nullopt,
       Credit::kNotItsAnswer},
      {"broadcast: anyone", broadcast, kOther, 3, std::nullopt, Credit::kItsAnswer},
      {"reboot: its MAC from the target", reboot, kDevice, 0, "02:00:00:00:00:0a",
       Credit::kItsAnswer},
      {"reboot: its MAC in other case", reboot, kDevice, 0, "02:00:00:00:00:0A",
       Credit::kItsAnswer},
      {"reboot: its MAC from a new address", reboot, kOther, 0, "02:00:00:00:00:0a",
       Credit::kItsAnswer},
      {"reboot: another MAC from the target", reboot, kDevice, 0, "02:00:00:00:00:0b",
       Credit::kAnotherDevice},
      {"reboot: another MAC from elsewhere", reboot, kOther, 0, "02:00:00:00:00:0b",
       Credit::kNotItsAnswer},
      {"reboot without a MAC: from the target", rebootWithoutMac, kDevice, 0, "02:00:00:00:00:0b",
       Credit::kItsAnswer},
      {"reboot without a MAC: from elsewhere", rebootWithoutMac, kOther, 0, "02:00:00:00:00:0a",
       Credit::kNotItsAnswer},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CreditOf(c.awaited, c.from, c.way, c.mac), c.credit) << c.name;
  }
}

Bytes DiscoveryReply() {
  // std::get throws if the encoder returned its other alternative, so a record that cannot be
  // encoded fails the test instead of yielding a bad reply.
  const auto record = std::get<RecordBytes>(
      EncodeDeviceRecord({1, "192.168.1.101", "BM000001", "02:00:00:00:00:01"}));
  const auto reply = EncodeDiscoveryReply(record);
  return {reply.begin(), reply.end()};
}

// As the cases below use it, 1 is success and 0 is refusal.
Bytes SetReply(std::uint32_t result) {
  const auto reply = EncodeSetConfigReply(result);
  return {reply.begin(), reply.end()};
}

// What leaves, in order, when `reply` from kDevice meets the faults.
std::vector<PendingReply> Shaped(const std::vector<std::string>& faultTexts, const Bytes& reply) {
  FaultOptions faults;
  for (const auto& text : faultTexts) EXPECT_EQ(AddFault(text, faults), std::nullopt);
  FaultInjector injector(faults, 1);
  ReplyQueue queue;
  // One moment serves both as the reply's due time and as the time asked of the queue. A fault
  // that put a datagram later than this would leave it in the queue, and it would be missing from
  // the result.
  const auto due = Clock::now();
  injector.Shape({due, reply, kDevice, {kTool, 8011}}, queue);
  std::vector<PendingReply> out;
  while (auto next = queue.PopDue(due)) out.push_back(std::move(*next));
  return out;
}

// Holds just what the table of faults compares, a datagram's length and its source; the bytes
// themselves are checked in the tests further down.
struct Leaving {
  std::size_t length;
  std::uint32_t source;
  friend bool operator==(const Leaving&, const Leaving&) = default;
};

// GoogleTest finds this by argument-dependent lookup and uses it in failure messages, so it must
// stay in the same namespace as Leaving.
void PrintTo(const Leaving& leaving, std::ostream* out) {
  *out << leaving.length << " bytes from " << FormatIpv4(leaving.source);
}

std::vector<Leaving> Summary(const std::vector<PendingReply>& replies) {
  std::vector<Leaving> summary;
  for (const auto& reply : replies) {
    // The destination is checked here because Leaving does not carry it: whatever source a fault
    // gives a reply, it still goes to the tool.
    EXPECT_EQ(reply.to, (Ipv4Endpoint{kTool, 8011}));
    summary.push_back({reply.bytes.size(), reply.source});
  }
  return summary;
}

TEST(FaultInjector, SendsEachReplyAsTheFaultsSay) {
  constexpr std::size_t kFull = kDiscoveryReplySize;
  // A discovery reply's last non-zero byte ends its 17-character MAC text.
  constexpr std::size_t kCut = kHeaderSize + kMacAddressField.offset + 17;
  // "short" cuts the zero bytes at the end but never the header. The result of a set reply has its
  // low byte first, so 1 leaves one byte after the header and 0 leaves none.
  struct Case {
    const char* name;
    std::vector<std::string> faults;
    Bytes reply;
    std::vector<Leaving> leaving;
  };
  const Case cases[] = {
      {"no fault shaping replies", {"junk-flood=10"}, DiscoveryReply(), {{kFull, kDevice}}},
      {"drop every one", {"drop=1"}, DiscoveryReply(), {}},
      {"duplicate", {"duplicate"}, DiscoveryReply(), {{kFull, kDevice}, {kFull, kDevice}}},
      {"twice from another address",
       {"twice-from=198.18.1.60"},
       DiscoveryReply(),
       {{kFull, kDevice}, {kFull, kOther}}},
      {"empty first", {"empty"}, DiscoveryReply(), {{0, kDevice}, {kFull, kDevice}}},
      {"oversized first",
       {"oversized"},
       DiscoveryReply(),
       {{kOversizedLength, kDevice}, {kFull, kDevice}}},
      {"discovery reply cut short", {"short"}, DiscoveryReply(), {{kCut, kDevice}}},
      {"success cut short", {"short"}, SetReply(1), {{kHeaderSize + 1, kDevice}}},
      {"refusal keeps its header", {"short"}, SetReply(0), {{kHeaderSize, kDevice}}},
      {"set replies lost", {"lose-set-replies"}, SetReply(1), {}},
      {"discovery replies kept", {"lose-set-replies"}, DiscoveryReply(), {{kFull, kDevice}}},
  };
  for (const Case& c : cases) {
    // Order and number both count, so an empty list demands that nothing leaves at all.
    EXPECT_THAT(Summary(Shaped(c.faults, c.reply)), testing::ElementsAreArray(c.leaving)) << c.name;
  }
}

TEST(FaultInjector, JunkGoesFirstAndTheReplyLastUnchanged) {
  const auto leaving = Shaped({"junk"}, DiscoveryReply());
  // Five kinds of junk (empty and oversized datagrams are faults of their own), then the reply.
  ASSERT_EQ(leaving.size(), 6u);
  EXPECT_EQ(leaving.back().bytes, DiscoveryReply());
}

TEST(FaultInjector, TextFaultsChangeOnlyTheTexts) {
  const Bytes plain = DiscoveryReply();
  // at(0) throws when the faults let nothing out, where an index would read past the end.
  const auto full = Shaped({"full-width"}, plain).at(0).bytes;
  const auto record = DecodeDiscoveryReply(full);
  ASSERT_TRUE(record);
  // The filler takes each text to the full width of its field, leaving no zero to end it: 13
  // characters and 3 make 16, 8 and 4 make 12, 17 and 3 make 20. The decoder therefore has to stop
  // at the field's end.
  EXPECT_EQ(record->staticIp, "192.168.1.101###");
  EXPECT_EQ(record->serialNumber, "BM000001####");
  EXPECT_EQ(record->macAddress, "02:00:00:00:00:01###");
  EXPECT_EQ(record->dhcpMode, 1u);

  const auto nonGbk = DecodeDiscoveryReply(Shaped({"non-gbk"}, plain).at(0).bytes);
  ASSERT_TRUE(nonGbk);
  // The first two characters, "BM", are replaced and the other six stay. 0xFF cannot begin a GBK
  // character. The literal is split because a hex escape takes in every hex digit after it, so the
  // zeros would otherwise become part of \x81.
  EXPECT_EQ(nonGbk->serialNumber,
            "\xFF\x81"
            "000001");
  EXPECT_EQ(nonGbk->macAddress, "02:00:00:00:00:01");

  // A set-configuration reply has no texts to change.
  EXPECT_EQ(Shaped({"full-width", "non-gbk"}, SetReply(1)).at(0).bytes, SetReply(1));
}

TEST(FaultInjector, StrangerAnswersEverySetRequestWithSuccess) {
  FaultOptions faults;
  ASSERT_EQ(AddFault("stranger-set-reply=198.18.1.60", faults), std::nullopt);
  FaultInjector injector(faults, 1);
  ReplyQueue queue;
  MultiAddressSocket::Arrival request;
  request.from = {kTool, 8011};
  injector.AnswerAsStranger(request, queue);
  // Asks a second ahead, so that a reply due slightly after the call is still popped without
  // waiting.
  const auto reply = queue.PopDue(Clock::now() + std::chrono::seconds(1));
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->bytes, SetReply(1));
  EXPECT_EQ(reply->source, kOther);
  EXPECT_EQ(reply->to, request.from);

  // Some other fault is on but no stranger is named, so nothing may be queued: the stranger's
  // answer depends on its own option and not on faults being present.
  FaultOptions duplicateOnly;
  duplicateOnly.duplicate = true;
  FaultInjector withoutStranger(duplicateOnly, 1);
  ReplyQueue empty;
  withoutStranger.AnswerAsStranger(request, empty);
  EXPECT_TRUE(empty.Empty());
}

}  // namespace
}  // namespace brindlemoor::sim
