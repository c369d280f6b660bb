/*
 * Builds one junk datagram of the requested kind, drawing its variable parts from the caller's
 * generator. Apart from the random bytes and the empty datagram, each kind starts as a discovery
 * reply from a phantom device and then has its magic, byte order, command or length spoiled, so
 * that a receiver has to notice that very thing.
 */
#include "sim/junk_datagrams.h"

#include <cstdio>
#include <string>

#include "protocol/byte_order.h"
#include "protocol/packet.h"

namespace brindlemoor::sim {
namespace {

std::vector<std::uint8_t> PhantomReply(std::mt19937& random) {
  char mac[32];
  std::snprintf(mac, sizeof mac, "%s%02X:%02X:%02X", kPhantomMacPrefix,
                static_cast<unsigned>(random() & 0xFF), static_cast<unsigned>(random() & 0xFF),
                static_cast<unsigned>(random() & 0xFF));
  const auto record =
      std::get<RecordBytes>(EncodeDeviceRecord({0, "10.66.66.66", "PHANTOM0", mac}));
  const auto reply = EncodeDiscoveryReply(record);
  return {reply.begin(), reply.end()};
}

// None of these may be a reply code. 0x12000000 is 0x12 with its bytes reversed, and 0x112 shares
// its low byte, so a receiver comparing just that byte would be fooled.
std::uint32_t OtherCommand(std::mt19937& random) {
  // Requests, unknown codes, and the reply codes in the other byte order.
  constexpr std::uint32_t kCodes[] = {0,    CMD_DISCOVER, CMD_SET_CONFIG, CMD_REBOOT, 0x16,
                                      0xFF, 0x12000000,   0x14000000,     0xFFFFFFFF, 0x112};
  return kCodes[random() % std::size(kCodes)];
}

}  // namespace

std::vector<std::uint8_t> MakeJunk(JunkKind kind, std::mt19937& random) {
  std::vector<std::uint8_t> datagram;
  switch (kind) {
    case JunkKind::kRandomBytes:
      // At least one byte, since datagram[0] is read below.
      datagram.resize(1 + random() % 64);
      for (auto& byte : datagram) byte = static_cast<std::uint8_t>(random());
      // The magic opens with 0x21: anything else can never be taken for a reply.
      if (datagram[0] == 0x21) datagram[0] = 0x20;
      break;
    case JunkKind::kWrongMagic:
      datagram = PhantomReply(random);
      // XOR with 1 to 255 always changes the byte; 0 would leave the magic intact.
      datagram[random() % 4] ^= static_cast<std::uint8_t>(1 + random() % 255);
      break;
    case JunkKind::kBigEndianMagic:
      datagram = PhantomReply(random);
      for (std::size_t field = 0; field < kHeaderSize; field += 4) {
        // The field is read whole before its bytes are overwritten: 12 00 00 00 loads as 0x12 and
        // goes back as 00 00 00 12.
        const std::uint32_t value = LoadU32LE(datagram.data() + field);
        for (std::size_t i = 0; i < 4; ++i) {
          datagram[field + i] = static_cast<std::uint8_t>(value >> (24 - 8 * i));
        }
      }
      break;
    case JunkKind::kOtherCommand:
      datagram = PhantomReply(random);
      StoreU32LE(datagram.data() + 4, OtherCommand(random));
      break;
    case JunkKind::kCutHeader:
      datagram = PhantomReply(random);
      // Keeps the whole magic but at most three of the command's four bytes.
      datagram.resize(4 + random() % 4);
      break;
    case JunkKind::kEmpty:
      break;
    case JunkKind::kOversized:
      datagram = PhantomReply(random);
      datagram.resize(kOversizedLength, 0x5A);
      break;
  }
  return datagram;
}

}  // namespace brindlemoor::sim
