/*
 * Builds and reads datagrams made of an 8-byte header, magic then command, and a body. The
 * encoders share one header writer. Each reply decoder first checks the header for its own
 * command, then reads the body from a zero-padded copy of fixed size, so the field reads need no
 * length checks.
 */
#include "protocol/packet.h"

#include <algorithm>
#include <cassert>

#include "protocol/byte_order.h"

namespace brindlemoor {
namespace {

void WriteHeader(std::uint8_t* out, std::uint32_t command) {
  StoreU32LE(out, PACKET_MAGIC);
  StoreU32LE(out + 4, command);
}

// The first `size` bytes of a datagram, zero-filled past its end.
template <std::size_t size>
std::array<std::uint8_t, size> ZeroPadded(std::span<const std::uint8_t> datagram) {
  std::array<std::uint8_t, size> padded{};
  // The smaller size bounds both sides: a short datagram leaves zeros behind it, and bytes past
  // `size` are ignored.
  std::copy_n(datagram.begin(), std::min(size, datagram.size()), padded.begin());
  return padded;
}

}  // namespace

std::vector<std::uint8_t> EncodePacket(std::uint32_t command, std::span<const std::uint8_t> body) {
  // A build with NDEBUG drops this check, so the caller has to keep the body within 512 - 8 = 504
  // bytes.
  assert(body.size() <= kMaxBodySize);
  std::vector<std::uint8_t> packet(kHeaderSize + body.size());
  WriteHeader(packet.data(), command);
  std::copy(body.begin(), body.end(), packet.begin() + kHeaderSize);
  return packet;
}

std::array<std::uint8_t, kDiscoveryReplySize> EncodeDiscoveryReply(const RecordBytes& record) {
  std::array<std::uint8_t, kDiscoveryReplySize> packet{};
  WriteHeader(packet.data(), CMD_DISCOVER_REPLY);
  std::copy(record.begin(), record.end(), packet.begin() + kHeaderSize);
  return packet;
}

std::array<std::uint8_t, kSetConfigReplySize> EncodeSetConfigReply(std::uint32_t result) {
  std::array<std::uint8_t, kSetConfigReplySize> packet{};
  WriteHeader(packet.data(), CMD_SET_CONFIG_REPLY);
  StoreU32LE(packet.data() + kHeaderSize, result);
  return packet;
}

std::optional<PacketHeader> DecodeHeader(std::span<const std::uint8_t> datagram) {
  // Has to come before the loads, which read eight bytes without a check.
  if (datagram.size() < kHeaderSize) return std::nullopt;
  return PacketHeader{LoadU32LE(datagram.data()), LoadU32LE(datagram.data() + 4)};
}

bool IsPacketOf(std::span<const std::uint8_t> datagram, std::uint32_t command) {
  const auto header = DecodeHeader(datagram);
  return header && header->magic == PACKET_MAGIC && header->command == command;
}

std::optional<DeviceRecord> DecodeDiscoveryReply(std::span<const std::uint8_t> datagram) {
  if (!IsPacketOf(datagram, CMD_DISCOVER_REPLY)) return std::nullopt;
  const auto padded = ZeroPadded<kDiscoveryReplySize>(datagram);
  return DecodeDeviceRecord(std::span<const std::uint8_t, kDeviceRecordSize>(
      padded.data() + kHeaderSize, kDeviceRecordSize));
}

std::optional<std::uint32_t> DecodeSetConfigReply(std::span<const std::uint8_t> datagram) {
  if (!IsPacketOf(datagram, CMD_SET_CONFIG_REPLY)) return std::nullopt;
  // A reply of 8 bytes passes the check above and yields 0; one of 10 bytes supplies only the low
  // 16 bits of the result.
  const auto padded = ZeroPadded<kSetConfigReplySize>(datagram);
  return LoadU32LE(padded.data() + kHeaderSize);
}

}  // namespace brindlemoor
