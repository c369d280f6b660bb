#include "table/device_identities.h"

#include <algorithm>
#include <stdexcept>

namespace brindlemoor {

std::optional<std::size_t> DeviceIdentities::Find(std::string_view mac,
                                                  std::string_view liveAddress,
                                                  const NetworkAdapter* adapter) const {
  MakeKey(mac, liveAddress);
  const RowGroups::Number group = groups_.Find(key_);
  if (group == RowGroups::kNoGroup) return std::nullopt;
  const Network network = NetworkOf(adapter);
  for (Position row = groups_[group].first; row != kNone; row = rows_[row].next) {
    if (Overlap(rows_[row].network, network)) return row;
  }
  return std::nullopt;
}

void DeviceIdentities::Append(std::string_view mac, std::string_view liveAddress,
                              const NetworkAdapter* adapter) {
  if (rows_.size() >= kNone) throw std::length_error("too many rows for the device index");
  const auto row = static_cast<Position>(rows_.size());
  rows_.push_back({RowGroups::kNoGroup, kNone, NetworkOf(adapter)});
  MakeKey(mac, liveAddress);
  Join(row);
}

void DeviceIdentities::Update(std::size_t row, std::string_view mac, std::string_view liveAddress) {
  const auto position = static_cast<Position>(row);
  // Leave comes first because Join overwrites the group and link that Leave needs. The row is not
  // range-checked here; it must have been appended.
  Leave(position);
  MakeKey(mac, liveAddress);
  Join(position);
}

void DeviceIdentities::Clear() {
  rows_.clear();
  groups_.Clear();
}

void DeviceIdentities::Reserve(std::size_t rows) {
  rows_.reserve(rows);
  groups_.Reserve(rows);
}

DeviceIdentities::Network DeviceIdentities::NetworkOf(const NetworkAdapter* adapter) {
  if (!adapter) return {};
  return {adapter->address & adapter->Netmask(), adapter->prefixLength};
}

bool DeviceIdentities::Overlap(Network a, Network b) {
  if (a.prefixLength < 0 || b.prefixLength < 0) return true;
  // Two networks overlap when the wider one holds the other.
  const int prefixLength = std::min(a.prefixLength, b.prefixLength);
  const std::uint32_t mask = prefixLength == 0 ? 0 : ~std::uint32_t{0} << (32 - prefixLength);
  return ((a.address ^ b.address) & mask) == 0;
}

void DeviceIdentities::MakeKey(std::string_view mac, std::string_view liveAddress) const {
  // The MAC's length first, so that no two pairs of texts give one key.
  const auto length = static_cast<std::uint32_t>(mac.size());
  key_.clear();
  // Without the length, "AB" with "C" and "A" with "BC" would both give "ABC"; with it they start
  // with 2 and 1.
  for (int shift = 24; shift >= 0; shift -= 8) key_.push_back(static_cast<char>(length >> shift));
  key_.append(mac);
  key_.append(liveAddress);
}

void DeviceIdentities::Join(Position row) {
  // Passes a copy, so that key_ keeps its buffer for the next look-up.
  const RowGroups::Number number = groups_.FindOrAdd(std::string(key_));
  RowGroups::Group& group = groups_[number];
  Member& joining = rows_[row];
  joining.group = number;
  joining.next = group.size == 0 ? kNone : group.first;
  group.first = row;
  ++group.size;
}

void DeviceIdentities::Leave(Position row) {
  Member& leaving = rows_[row];
  RowGroups::Group& group = groups_[leaving.group];
  if (group.first == row) {
    group.first = leaving.next;
  } else {
    // The list is linked one way only, so the row before is found by walking; the walk ends
    // because the row is known to be in this group.
    Position before = group.first;
    while (rows_[before].next != row) before = rows_[before].next;
    rows_[before].next = leaving.next;
  }
  // Remove needs the group number, so it comes before the reset below.
  if (--group.size == 0) groups_.Remove(leaving.group);
  leaving.group = RowGroups::kNoGroup;
  leaving.next = kNone;
}

}  // namespace brindlemoor
