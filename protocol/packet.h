#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "protocol/device_record.h"

namespace brindlemoor {

// Devices listen on DEVICE_PORT; the tool sends from and listens on LOCAL_PORT.
inline constexpr std::uint16_t DEVICE_PORT = 8010;
inline constexpr std::uint16_t LOCAL_PORT = 8011;

inline constexpr std::uint32_t PACKET_MAGIC = 0x34123321;

enum CommandCode : std::uint32_t {
  CMD_DISCOVER = 0x11,
  CMD_DISCOVER_REPLY = 0x12,
  CMD_SET_CONFIG = 0x13,
  CMD_SET_CONFIG_REPLY = 0x14,
  CMD_REBOOT = 0x15,
};

struct PacketHeader {
  std::uint32_t magic = PACKET_MAGIC;
  std::uint32_t command = 0;
};

inline constexpr std::size_t kHeaderSize = 8;
inline constexpr std::size_t kMaxDatagramSize = 512;
inline constexpr std::size_t kMaxBodySize = kMaxDatagramSize - kHeaderSize;
inline constexpr std::size_t kDiscoveryReplySize = kHeaderSize + kDeviceRecordSize;
inline constexpr std::size_t kSetConfigReplySize = kHeaderSize + 4;

// Header followed by the body, exactly as it goes on the wire.
// The body must not exceed kMaxBodySize.
std::vector<std::uint8_t> EncodePacket(std::uint32_t command,
                                       std::span<const std::uint8_t> body = {});

std::array<std::uint8_t, kDiscoveryReplySize> EncodeDiscoveryReply(const RecordBytes& record);
std::array<std::uint8_t, kSetConfigReplySize> EncodeSetConfigReply(std::uint32_t result);

// The header of a datagram; none for one shorter than a header.
std::optional<PacketHeader> DecodeHeader(std::span<const std::uint8_t> datagram);

// True when the datagram carries PACKET_MAGIC and the given command.
bool IsPacketOf(std::span<const std::uint8_t> datagram, std::uint32_t command);

// Body of an accepted datagram. Bytes beyond the end of a short datagram read
// as zero, so a short reply never shows anything but what it carried.
std::optional<DeviceRecord> DecodeDiscoveryReply(std::span<const std::uint8_t> datagram);
std::optional<std::uint32_t> DecodeSetConfigReply(std::span<const std::uint8_t> datagram);

}  // namespace brindlemoor
