// Decoding one received datagram: the header, both reply bodies and the texts
// a discovery reply carries, as the tool shows them.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "fuzz/fuzz_check.h"
#include "fuzz/record_properties.h"
#include "protocol/ipv4_text.h"
#include "protocol/packet.h"
#include "text/cp936_text.h"
#include "text/utf8_validity.h"

using namespace brindlemoor;
using brindlemoor::fuzz::CheckRecordEncoding;

namespace {

void CheckText(const std::string& text, const RecordField& field) {
  FUZZ_CHECK(text.size() <= field.width);
  FUZZ_CHECK(text.find('\0') == std::string::npos);
  FUZZ_CHECK(IsValidUtf8(Cp936ToUtf8(text)));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> datagram(data, size);
  const auto header = DecodeHeader(datagram);
  FUZZ_CHECK(header.has_value() == (size >= kHeaderSize));

  const auto record = DecodeDiscoveryReply(datagram);
  FUZZ_CHECK(record.has_value() == IsPacketOf(datagram, CMD_DISCOVER_REPLY));
  if (record) {
    FUZZ_CHECK(header->magic == PACKET_MAGIC && header->command == CMD_DISCOVER_REPLY);
    CheckText(record->staticIp, kStaticIpField);
    CheckText(record->serialNumber, kSerialNumberField);
    CheckText(record->macAddress, kMacAddressField);
    CheckRecordEncoding(*record);
    if (const auto address = ParseIpv4Text(record->staticIp)) {
      FUZZ_CHECK(ParseIpv4Text(FormatIpv4(*address)) == address);
    }
    // A reply cut anywhere reads as the bytes it carried and zeros after them.
    if (size > kHeaderSize) {
      const auto shorter = DecodeDiscoveryReply(datagram.first(size - 1));
      FUZZ_CHECK(shorter.has_value());
      if (size <= kDiscoveryReplySize && datagram.back() == 0) FUZZ_CHECK(*shorter == *record);
    }
  }

  const auto result = DecodeSetConfigReply(datagram);
  FUZZ_CHECK(result.has_value() == IsPacketOf(datagram, CMD_SET_CONFIG_REPLY));
  FUZZ_CHECK(!(record && result));
  return 0;
}
