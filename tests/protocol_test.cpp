/*
 * Pins the wire format byte by byte, in both directions, together with the reading and writing of
 * IPv4 text. Expected packets are assembled by hand from Concat, Field and kMagic, so an encoder
 * and decoder that were wrong in the same way would still fail. Most tests walk a table of cases
 * and put the case's name or text into the failure message. SampleRecord and SampleRecordBytes are
 * one record in its two forms and must be changed together.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "protocol/device_record.h"
#include "protocol/ipv4_text.h"
#include "protocol/packet.h"

namespace brindlemoor {
namespace {

using Bytes = std::vector<std::uint8_t>;
using testing::ElementsAreArray;

// Joins the parts in order with nothing between them, so a packet can be written as magic, command
// and body.
Bytes Concat(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

// A text field as it lies on the wire: the text, then zeros up to the width.
Bytes Field(const std::string& text, std::size_t width) {
  // resize also cuts a text longer than the width, so callers pass texts that fit. An empty text
  // gives a run of zeros, which the decoding cases use to blank several fields at once.
  Bytes field(text.begin(), text.end());
  field.resize(width, 0);
  return field;
}

// The magic number as sent, lowest byte first; the decoding cases include the same four bytes
// reversed, which must be refused.
const Bytes kMagic = {0x21, 0x33, 0x12, 0x34};

DeviceRecord SampleRecord() { return {1, "192.168.1.10", "AB123456", "00:1a:2B:3c:4D:5e"}; }

// The record takes 4 + 16 + 12 + 20 = 52 bytes: the number with its lowest byte first, then three
// fixed-width texts.
Bytes SampleRecordBytes() {
  return Concat({{0x01, 0x00, 0x00, 0x00},
                 Field("192.168.1.10", 16),
                 Field("AB123456", 12),
                 Field("00:1a:2B:3c:4D:5e", 20)});
}

// The two bare requests are 8 bytes, magic and command. Setting the configuration adds the 52-byte
// record, which gives the 60 checked at the end.
TEST(PacketEncoding, RequestsAreExactlyTheirGoldenBytes) {
  const auto record = std::get<RecordBytes>(EncodeDeviceRecord(SampleRecord()));
  struct Case {
    const char* name;
    Bytes encoded;
    Bytes golden;
  };
  const Case cases[] = {
      {"discover", EncodePacket(CMD_DISCOVER), Concat({kMagic, {0x11, 0, 0, 0}})},
      {"reboot", EncodePacket(CMD_REBOOT), Concat({kMagic, {0x15, 0, 0, 0}})},
      {"set config", EncodePacket(CMD_SET_CONFIG, record),
       Concat({kMagic, {0x13, 0, 0, 0}, SampleRecordBytes()})},
  };
  for (const auto& c : cases) EXPECT_THAT(c.encoded, ElementsAreArray(c.golden)) << c.name;
  EXPECT_EQ(EncodePacket(CMD_SET_CONFIG, record).size(), 60u);
}

TEST(PacketEncoding, RepliesAsDevicesSendThem) {
  const auto record = std::get<RecordBytes>(EncodeDeviceRecord(SampleRecord()));
  const auto discovery = EncodeDiscoveryReply(record);
  EXPECT_THAT(discovery, ElementsAreArray(Concat({kMagic, {0x12, 0, 0, 0}, SampleRecordBytes()})));
  // Four different byte values expose a wrong byte order: 0x01020304 has to leave as 04 03 02 01.
  const auto set = EncodeSetConfigReply(0x01020304);
  EXPECT_THAT(set, ElementsAreArray(Concat({kMagic, {0x14, 0, 0, 0}, {0x04, 0x03, 0x02, 0x01}})));
}

// Encoding keeps room for a closing zero, so the limits are 15, 11 and 19 characters in fields of
// 16, 12 and 20 bytes. The first case fills all three to the limit and must survive a round trip;
// each later one exceeds a single limit by one character, so the field reported is unambiguous.
TEST(DeviceRecordEncoding, TextsUpToTheirLimitFitAndLongerOnesNameTheirField) {
  struct Case {
    DeviceRecord record;
    std::optional<std::string> overflowingField;
  };
  const Case cases[] = {
      {{0, std::string(15, '1'), std::string(11, 'S'), std::string(19, 'M')}, std::nullopt},
      {{0, std::string(16, '1'), "AB123456", "00:11:22:33:44:55"}, "STATIC IP"},
      {{0, "10.0.0.1", std::string(12, 'S'), "00:11:22:33:44:55"}, "SN"},
      {{0, "10.0.0.1", "AB123456", std::string(20, 'M')}, "MAC"},
  };
  for (const auto& c : cases) {
    const auto encoded = EncodeDeviceRecord(c.record);
    if (!c.overflowingField) {
      // The assertion comes before std::get, which would throw on the wrong alternative.
      ASSERT_TRUE(std::holds_alternative<RecordBytes>(encoded));
      EXPECT_EQ(DecodeDeviceRecord(std::get<RecordBytes>(encoded)), c.record);
    } else {
      ASSERT_TRUE(std::holds_alternative<FieldOverflow>(encoded)) << *c.overflowingField;
      const auto& overflow = std::get<FieldOverflow>(encoded);
      EXPECT_EQ(overflow.field, *c.overflowingField);
      EXPECT_THAT(DescribeOverflow(overflow), testing::HasSubstr(*c.overflowingField));
    }
  }
}

// Short and empty texts leave most of each field unused, so leftover memory or a missing fill
// would show up here.
TEST(DeviceRecordEncoding, BytesAfterTheTextAreZero) {
  DeviceRecord record{0, "1.2", "", "x"};
  const auto bytes = std::get<RecordBytes>(EncodeDeviceRecord(record));
  const Bytes expected = Concat({{0, 0, 0, 0}, Field("1.2", 16), Field("", 12), Field("x", 20)});
  EXPECT_THAT(bytes, ElementsAreArray(expected));
}

// Each datagram goes through both decoders, so a reply must be accepted by its own decoder and
// refused by the other. Eight bytes are enough for acceptance and seven are not. The command is a
// four-byte number, lowest byte first, so 0x12 in the last byte is a different command.
TEST(PacketDecoding, HeaderDecidesTheKindOfDatagram) {
  struct Case {
    const char* name;
    Bytes datagram;
    bool discoveryReply;
    bool setReply;
  };
  const Case cases[] = {
      {"discovery reply header", Concat({kMagic, {0x12, 0, 0, 0}}), true, false},
      {"set reply header", Concat({kMagic, {0x14, 0, 0, 0}}), false, true},
      {"discover request", Concat({kMagic, {0x11, 0, 0, 0}}), false, false},
      {"big-endian magic", Bytes{0x34, 0x12, 0x33, 0x21, 0x12, 0, 0, 0}, false, false},
      {"command in high byte", Concat({kMagic, {0, 0, 0, 0x12}}), false, false},
      {"seven bytes", Bytes{0x21, 0x33, 0x12, 0x34, 0x12, 0, 0}, false, false},
      {"empty", Bytes{}, false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DecodeDiscoveryReply(c.datagram).has_value(), c.discoveryReply) << c.name;
    EXPECT_EQ(DecodeSetConfigReply(c.datagram).has_value(), c.setReply) << c.name;
  }
}

// Decoding is more lenient than encoding: a text may fill its whole field with no zero after it,
// and a body may stop early. In the short case 4 + 16 + 2 = 22 of the 52 bytes arrive, so the
// serial number reads "AB" and the MAC is empty. The junk case passes the length 13 explicitly,
// since a string built from the bare literal would end at its NUL.
TEST(PacketDecoding, DiscoveryReplyFields) {
  struct Case {
    const char* name;
    Bytes body;
    DeviceRecord expected;
  };
  const Case cases[] = {
      {"ordinary", SampleRecordBytes(), SampleRecord()},
      {"dhcp mode any number", Concat({{7, 0, 0, 0}, Field("", 48)}), {7, "", "", ""}},
      {"dhcp mode little-endian",
       Concat({{0x78, 0x56, 0x34, 0x12}, Field("", 48)}),
       {0x12345678, "", "", ""}},
      {"fields full width without NUL",
       Concat({{0, 0, 0, 0}, Bytes(16, '1'), Bytes(12, 'S'), Bytes(20, 'M')}),
       {0, std::string(16, '1'), std::string(12, 'S'), std::string(20, 'M')}},
      {"text stops at the first NUL",
       Concat({{0, 0, 0, 0}, Field(std::string("10.0.0.1\0junk", 13), 16), Field("", 32)}),
       {0, "10.0.0.1", "", ""}},
      {"short reply reads missing bytes as zero",
       Concat({{2, 0, 0, 0}, Field("10.0.0.1", 16), Bytes{'A', 'B'}}),
       {2, "10.0.0.1", "AB", ""}},
      {"header only", Bytes{}, {0, "", "", ""}},
      {"non-ASCII bytes kept as they came",
       Concat({{0, 0, 0, 0}, Field("", 16), Field("\xC9\xE8\xB1\xB8\xFF", 12), Field("", 20)}),
       {0, "", "\xC9\xE8\xB1\xB8\xFF", ""}},
  };
  for (const auto& c : cases) {
    const auto record = DecodeDiscoveryReply(Concat({kMagic, {0x12, 0, 0, 0}, c.body}));
    ASSERT_TRUE(record) << c.name;
    EXPECT_EQ(*record, c.expected) << c.name;
  }
}

TEST(PacketDecoding, SetReplyResult) {
  struct Case {
    Bytes body;
    std::uint32_t result;
  };
  const Case cases[] = {
      {{0, 0, 0, 0}, 0}, {{1, 0, 0, 0}, 1}, {{0xFF, 0xFF, 0xFF, 0xFF}, 0xFFFFFFFF},
      {{5}, 5},          {{}, 0},
  };
  for (const auto& c : cases) {
    // Comparing the optional with a plain number also checks that decoding succeeded, because an
    // empty optional equals no number. A body of the single byte 5 gives 5, the missing bytes
    // counting as zero.
    EXPECT_EQ(DecodeSetConfigReply(Concat({kMagic, {0x14, 0, 0, 0}, c.body})), c.result);
  }
}

TEST(Ipv4Text, ParsesByTheClassicAddressRules) {
  struct Case {
    const char* text;
    std::optional<std::uint32_t> address;
  };
  const Case cases[] = {
      {"192.168.1.10", 0xC0A8010A},
      {"10.1", 0x0A000001},
      {"10.1.2", 0x0A010002},
      {"167772161", 0x0A000001},
      {"0x0A.0.0.1", 0x0A000001},
      {"012.0.0.1", 0x0A000001},
      {"0x", 0},
      {"1.0xFFFFFF", 0x01FFFFFF},
      {"255.255.255.255", 0xFFFFFFFF},
      {"192.168.1.256", std::nullopt},
      {"10.0.0.999", std::nullopt},
      {"1.0x1000000", std::nullopt},
      {"4294967296", std::nullopt},
      {"08.0.0.1", std::nullopt},
      {"abc", std::nullopt},
      {"", std::nullopt},
      {"1..2", std::nullopt},
      {"1.2.3.", std::nullopt},
      {"1.2.3.4.5", std::nullopt},
      {" 1.2.3.4", std::nullopt},
      {"1.2.3.4 ", std::nullopt},
      {"1.2.3.4 junk", std::nullopt},
      {"-1", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(ParseIpv4Text(c.text), c.address) << '"' << c.text << '"';
  EXPECT_EQ(InetAddr("abc"), kAllOnesAddress);
}

// The first number of the text comes from the highest byte: 0xC0 is 192.
TEST(Ipv4Text, FormatsDottedDecimal) {
  EXPECT_EQ(FormatIpv4(0xC0A8010A), "192.168.1.10");
  EXPECT_EQ(FormatIpv4(0), "0.0.0.0");
  EXPECT_EQ(FormatIpv4(0xFFFFFFFF), "255.255.255.255");
}

}  // namespace
}  // namespace brindlemoor
