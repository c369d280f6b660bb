/*
 * Derives the texts by which ConflictIndex compares rows, so that equal keys mean a conflict.
 * Addresses are packed into bytes together with their network, MACs go through MacKey and serial
 * numbers are taken as they are. An empty key keeps the row out of that kind's groups.
 */
#include "table/conflict_keys.h"

#include <cstdint>
#include <string>
#include <string_view>

#include "protocol/ipv4_text.h"
#include "table/mac_key.h"

namespace brindlemoor {
namespace {

void AppendBigEndian(std::string& key, std::uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) key.push_back(static_cast<char>(value >> shift));
}

// The network's address and prefix length, or a prefix no network has for
// rows found through no adapter; then whether an address or a text follows.
std::string AddressKey(std::string_view text, const NetworkAdapter* adapter) {
  std::string key;
  if (text.empty()) return key;
  AppendBigEndian(key, adapter ? adapter->address & adapter->Netmask() : 0);
  key.push_back(static_cast<char>(adapter ? adapter->prefixLength : 0xFF));
  if (const auto address = ParseIpv4Text(text)) {
    key.push_back('a');
    AppendBigEndian(key, *address);
  } else {
    // The tag keeps texts and addresses apart: the text "ABCD" has the same four bytes as
    // 65.66.67.68.
    key.push_back('t');
    key.append(text);
  }
  return key;
}

}  // namespace

ConflictKeys ConflictKeysOf(const DeviceTable::Row& row, const NetworkAdapter* adapter) {
  ConflictKeys keys;
  // With DHCP on, the key stays empty and the static address can clash with nothing.
  if (DeviceTable::DhcpModeOf(row[kColumnDhcp]) == 0) {
    keys[static_cast<std::size_t>(ConflictKind::kStaticAddress)] =
        AddressKey(row[kColumnStaticIp], adapter);
  }
  keys[static_cast<std::size_t>(ConflictKind::kLiveAddress)] =
      AddressKey(row[kColumnLiveIp], adapter);
  keys[static_cast<std::size_t>(ConflictKind::kSerialNumber)] = row[kColumnSerialNumber];
  keys[static_cast<std::size_t>(ConflictKind::kMac)] = MacKey(row[kColumnMac]);
  return keys;
}

int ColumnOf(ConflictKind kind) {
  switch (kind) {
    case ConflictKind::kStaticAddress:
      return kColumnStaticIp;
    case ConflictKind::kLiveAddress:
      return kColumnLiveIp;
    case ConflictKind::kMac:
      return kColumnMac;
    case ConflictKind::kSerialNumber:
      break;
  }
  return kColumnSerialNumber;
}

}  // namespace brindlemoor
