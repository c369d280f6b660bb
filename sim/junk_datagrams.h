#pragma once

#include <cstdint>
#include <random>
#include <vector>

namespace brindlemoor::sim {

// Datagrams the tool has to pass over. Wherever a settings record fits, it
// is one of a phantom device (MAC text starting with kPhantomMacPrefix), so
// that a datagram taken by mistake shows up as a device nobody simulates.
enum class JunkKind {
  kRandomBytes,     // 1 to 64 random bytes, never starting like a datagram of the protocol
  kWrongMagic,      // a discovery reply with one byte of its magic changed
  kBigEndianMagic,  // a discovery reply with magic and command in big-endian order
  kOtherCommand,    // the magic with a command code other than the two replies
  kCutHeader,       // the first 4 to 7 bytes of a discovery reply
  kEmpty,           // no bytes at all
  kOversized,       // a discovery reply padded to 600 bytes, over the 512 the protocol allows
};

inline constexpr JunkKind kEveryJunkKind[] = {JunkKind::kRandomBytes,    JunkKind::kWrongMagic,
                                              JunkKind::kBigEndianMagic, JunkKind::kOtherCommand,
                                              JunkKind::kCutHeader,      JunkKind::kEmpty,
                                              JunkKind::kOversized};

inline constexpr char kPhantomMacPrefix[] = "0A:BA:D0:";
inline constexpr std::size_t kOversizedLength = 600;

std::vector<std::uint8_t> MakeJunk(JunkKind kind, std::mt19937& random);

}  // namespace brindlemoor::sim
