// The receive side of an exchange: a sequence of datagrams from various
// senders, taken the way the exchange's receive loop takes them, into a device
// table (discovery, reboot) or as the result of a set-configuration request.
#include <fuzzer/FuzzedDataProvider.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "exchange/reply_intake.h"
#include "fuzz/fuzz_check.h"
#include "protocol/byte_order.h"
#include "protocol/ipv4_text.h"
#include "protocol/packet.h"
#include "table/device_table.h"

using namespace brindlemoor;

namespace {

constexpr std::uint32_t kTarget = 0xC6120101;           // 198.18.1.1
constexpr std::uint32_t kOtherDevice = 0xC6120102;      // 198.18.1.2
constexpr std::uint32_t kRequestedStatic = 0xC6120103;  // 198.18.1.3
constexpr char kListedMac[] = "02:00:00:00:00:01";

enum class Mode { kScan, kReboot, kSet, kMaxValue = kSet };

// The header a datagram must open with to be taken as `command`.
bool OpensWith(const std::vector<std::uint8_t>& bytes, std::uint32_t command) {
  return bytes.size() >= kHeaderSize && LoadU32LE(bytes.data()) == PACKET_MAGIC &&
         LoadU32LE(bytes.data() + 4) == command;
}

bool SameMacText(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

struct Arrival {
  std::vector<std::uint8_t> bytes;
  UdpSocket::Datagram datagram;
};

Arrival NextArrival(FuzzedDataProvider& input) {
  const std::array<std::uint32_t, 4> senders{kTarget, kOtherDevice, kRequestedStatic,
                                             kAllOnesAddress};
  const std::uint32_t from = input.ConsumeBool() ? input.PickValueInArray(senders)
                                                 : input.ConsumeIntegral<std::uint32_t>();
  const bool oversized = input.ConsumeBool() && input.ConsumeBool();
  const auto length = input.ConsumeIntegralInRange<std::size_t>(0, kMaxDatagramSize + 64);
  Arrival arrival;
  arrival.bytes = input.ConsumeBytes<std::uint8_t>(length);
  arrival.datagram = {arrival.bytes.size(), oversized, {from, 8010}};
  return arrival;
}

void CollectInto(FuzzedDataProvider& input, Mode mode, std::uint32_t target) {
  DeviceTable table;
  // The devices listed: a MAC text and the address it answered from.
  std::set<std::pair<std::string, std::string>> devices;
  ReplyWatch watch{{target, std::nullopt, kListedMac, std::nullopt}};
  if (mode == Mode::kReboot) {
    table.AddDeviceRow({0, "10.0.0.1", "AB123456", kListedMac}, FormatIpv4(target));
    devices.emplace(kListedMac, FormatIpv4(target));
  }
  bool answered = false;
  while (input.remaining_bytes() > 0) {
    const Arrival arrival = NextArrival(input);
    if (!IsWithinProtocolSize(arrival.datagram)) {
      FUZZ_CHECK(arrival.datagram.oversized || arrival.bytes.size() > kMaxDatagramSize);
      continue;
    }
    const std::uint32_t from = arrival.datagram.from.address;
    const std::size_t rowsBefore = table.RowCount();
    const int added = TakeDiscoveryReply(arrival.bytes, from, 0, nullptr, table,
                                         mode == Mode::kReboot ? &watch : nullptr);
    FUZZ_CHECK(added == 0 || added == 1);
    FUZZ_CHECK(table.RowCount() == rowsBefore + static_cast<std::size_t>(added));
    const auto record = DecodeDiscoveryReply(arrival.bytes);
    FUZZ_CHECK(record.has_value() == OpensWith(arrival.bytes, CMD_DISCOVER_REPLY));
    if (!record) {
      FUZZ_CHECK(added == 0);
      continue;
    }
    FUZZ_CHECK((added == 1) == devices.emplace(record->macAddress, FormatIpv4(from)).second);
    // The MAC is known, so only a reply carrying it is the device's answer.
    answered = answered || SameMacText(record->macAddress, kListedMac);
    if (added == 0) continue;
    const DeviceTable::Row& row = table.RowAt(table.RowCount() - 1);
    FUZZ_CHECK(row[kColumnSequence] == std::to_string(table.RowCount()));
    FUZZ_CHECK(row[kColumnSerialNumber] == record->serialNumber);
    FUZZ_CHECK(row[kColumnDhcp] == std::to_string(record->dhcpMode));
    FUZZ_CHECK(row[kColumnStaticIp] == record->staticIp);
    FUZZ_CHECK(row[kColumnMac] == record->macAddress);
    FUZZ_CHECK(row[kColumnLiveIp] == FormatIpv4(from));
  }
  FUZZ_CHECK(table.RowCount() == devices.size());
  for (std::size_t i = 0; i < table.RowCount(); ++i)
    FUZZ_CHECK(table.ListsDevice(table.Cell(i, kColumnMac), table.Cell(i, kColumnLiveIp), nullptr));
  if (mode == Mode::kReboot) FUZZ_CHECK(watch.answered == answered);
}

void AwaitResult(FuzzedDataProvider& input, std::uint32_t target) {
  const AwaitedAnswer awaited{target, kRequestedStatic, std::nullopt, std::nullopt};
  while (input.remaining_bytes() > 0) {
    const Arrival arrival = NextArrival(input);
    if (!IsWithinProtocolSize(arrival.datagram)) continue;
    const std::uint32_t from = arrival.datagram.from.address;
    const auto result = TakeSetResult(arrival.bytes, from, 0, awaited);
    const bool fromDevice = target == kAllOnesAddress || from == target || from == kRequestedStatic;
    FUZZ_CHECK(result.has_value() ==
               (fromDevice && OpensWith(arrival.bytes, CMD_SET_CONFIG_REPLY)));
    if (!result) continue;
    std::array<std::uint8_t, 4> word{};
    for (std::size_t i = 0; i < word.size() && kHeaderSize + i < arrival.bytes.size(); ++i) {
      word[i] = arrival.bytes[kHeaderSize + i];
    }
    FUZZ_CHECK(*result == LoadU32LE(word.data()));
    return;  // the first accepted result ends the wait
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  const auto mode = input.ConsumeEnum<Mode>();
  const std::uint32_t target = input.ConsumeBool() ? kAllOnesAddress : kTarget;
  if (mode == Mode::kSet) {
    AwaitResult(input, target);
  } else {
    CollectInto(input, mode, target);
  }
  return 0;
}
