#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "network/network_adapters.h"
#include "table/row_groups.h"

namespace brindlemoor {

// Which device each row stands for, so that a reply can be told to be one
// already listed in constant time. A device is a MAC text answering from one
// address on one network: the same MAC from another address is another
// device (devices given one MAC by mistake, or twin LANs), and so is the same
// MAC and address heard through adapters whose networks do not overlap (two
// identical cells of machines, one behind each adapter). Heard through
// adapters whose networks overlap (one LAN by cable and by Wi-Fi) it is one
// device, and so it is where a row or a reply came through no known adapter:
// nothing tells its network apart. Texts compare byte for byte, as shown.
class DeviceIdentities {
 public:
  // The row that stands for the device answering with `mac` from
  // `liveAddress` through `adapter`, if one does.
  std::optional<std::size_t> Find(std::string_view mac, std::string_view liveAddress,
                                  const NetworkAdapter* adapter) const;
  bool Lists(std::string_view mac, std::string_view liveAddress,
             const NetworkAdapter* adapter) const {
    return Find(mac, liveAddress, adapter).has_value();
  }
  // A new row, at the position after the last.
  void Append(std::string_view mac, std::string_view liveAddress, const NetworkAdapter* adapter);
  // The row's MAC or live address cell now shows these texts.
  void Update(std::size_t row, std::string_view mac, std::string_view liveAddress);
  void Clear();
  void Reserve(std::size_t rows);

 private:
  using Position = std::uint32_t;
  static constexpr Position kNone = 0xFFFFFFFF;

  // An adapter's network; a prefix length of -1 for none known.
  struct Network {
    std::uint32_t address = 0;
    int prefixLength = -1;
  };
  static Network NetworkOf(const NetworkAdapter* adapter);
  static bool Overlap(Network a, Network b);

  // The rows of one MAC and live address are few (one per network at most,
  // unless edited so), linked in no particular order.
  struct Member {
    RowGroups::Number group = RowGroups::kNoGroup;
    Position next = kNone;
    Network network;
  };
  // Sets key_ to the pair of texts, told apart wherever one ends.
  void MakeKey(std::string_view mac, std::string_view liveAddress) const;
  void Join(Position row);  // the group of key_
  void Leave(Position row);

  std::vector<Member> rows_;
  RowGroups groups_;
  // Built anew for each look-up; kept for its room, so that a reply already
  // listed costs no allocation.
  mutable std::string key_;
};

}  // namespace brindlemoor
