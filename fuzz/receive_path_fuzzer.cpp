// The receive side of an exchange: a sequence of datagrams from various
// senders, taken the way the exchange's receive loop takes them, into a device
// table (discovery, reboot) or as the result of a set-configuration request.
// Whose reply counts is tested case by case beside the rule; here only what
// must hold whatever arrives: rows are the protocol's reading of a reply,
// never two for one device at one address, and nothing is credited that
// could not be the device's answer.
#include <fuzzer/FuzzedDataProvider.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "exchange/reply_intake.h"
#include "fuzz/fuzz_check.h"
#include "protocol/ipv4_text.h"
#include "protocol/packet.h"
#include "table/device_table.h"
#include "table/mac_key.h"

using namespace brindlemoor;

namespace {

constexpr std::uint32_t kTarget = 0xC6120101;           // 198.18.1.1
constexpr std::uint32_t kOtherDevice = 0xC6120102;      // 198.18.1.2
constexpr std::uint32_t kRequestedStatic = 0xC6120103;  // 198.18.1.3
constexpr char kListedMac[] = "02:00:00:00:00:01";

enum class Mode { kScan, kReboot, kSet, kMaxValue = kSet };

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
  ReplyWatch watch{{target, std::nullopt, kListedMac, std::nullopt}};
  if (mode == Mode::kReboot) {
    table.AddDeviceRow({0, "10.0.0.1", "AB123456", kListedMac}, FormatIpv4(target));
  }
  // Whether any reply that reads as a device record carried the listed MAC,
  // in any letter case: the only replies that may answer the reboot.
  bool listedMacArrived = false;
  while (input.remaining_bytes() > 0) {
    const Arrival arrival = NextArrival(input);
    if (!IsWithinProtocolSize(arrival.datagram)) {
      FUZZ_CHECK(arrival.datagram.oversized || arrival.bytes.size() > kMaxDatagramSize);
      continue;
    }
    const std::uint32_t from = arrival.datagram.from.address;
    const std::size_t rowsBefore = table.RowCount();
    const int added = TakeDiscoveryReply(arrival.bytes, from, 0, nullptr, {}, table,
                                         mode == Mode::kReboot ? &watch : nullptr);
    FUZZ_CHECK(added == 0 || added == 1);
    FUZZ_CHECK(table.RowCount() == rowsBefore + static_cast<std::size_t>(added));
    const auto record = DecodeDiscoveryReply(arrival.bytes);
    if (!record) {
      FUZZ_CHECK(added == 0);
      continue;
    }
    listedMacArrived = listedMacArrived || SameMac(record->macAddress, kListedMac);
    if (added == 0) continue;
    const DeviceTable::Row& row = table.RowAt(table.RowCount() - 1);
    FUZZ_CHECK(row[kColumnSequence] == std::to_string(table.RowCount()));
    FUZZ_CHECK(row[kColumnSerialNumber] == record->serialNumber);
    FUZZ_CHECK(row[kColumnDhcp] == std::to_string(record->dhcpMode));
    FUZZ_CHECK(row[kColumnStaticIp] == record->staticIp);
    FUZZ_CHECK(row[kColumnMac] == record->macAddress);
    FUZZ_CHECK(row[kColumnLiveIp] == FormatIpv4(from));
  }
  std::set<std::pair<std::string, std::string>> devices;
  for (std::size_t i = 0; i < table.RowCount(); ++i) {
    FUZZ_CHECK(devices.emplace(table.Cell(i, kColumnMac), table.Cell(i, kColumnLiveIp)).second);
  }
  if (watch.answered) FUZZ_CHECK(listedMacArrived);
}

void AwaitResult(FuzzedDataProvider& input, std::uint32_t target) {
  const AwaitedAnswer awaited{target, kRequestedStatic, std::nullopt, std::nullopt};
  while (input.remaining_bytes() > 0) {
    const Arrival arrival = NextArrival(input);
    if (!IsWithinProtocolSize(arrival.datagram)) continue;
    const std::uint32_t from = arrival.datagram.from.address;
    const auto result = TakeSetResult(arrival.bytes, from, 0, awaited);
    if (!result) continue;
    // A stranger's result is never taken for the device's.
    FUZZ_CHECK(target == kAllOnesAddress || from == target || from == kRequestedStatic);
    FUZZ_CHECK(result == DecodeSetConfigReply(arrival.bytes));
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
