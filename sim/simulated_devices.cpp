#include <cstdio>
#include <string>

#include "protocol/ipv4_text.h"
#include "sim/device_simulator.h"

namespace brindlemoor::sim {
namespace {

// The address `index` places after `first`, counting only addresses whose
// last byte is 1 to 254: hosts are never given a .0 or .255 address.
std::uint32_t HostAddressAt(std::uint32_t first, std::size_t index) {
  const std::uint32_t lastByte = first & 0xFF;
  std::uint32_t network = first >> 8;
  std::size_t position = index;
  if (lastByte == 255) {
    ++network;
  } else if (lastByte > 0) {
    position += lastByte - 1;
  }
  network += static_cast<std::uint32_t>(position / 254);
  return network << 8 | static_cast<std::uint32_t>(1 + position % 254);
}

std::string SerialNumberText(unsigned long number) {
  char text[32];
  // The width pads but does not cut: numbers up to 999999 give the 8 bytes DeviceAcceptsSettings
  // asks for.
  std::snprintf(text, sizeof text, "BM%06lu", number);
  return text;
}

// Locally administered addresses, so they can never clash with real hardware.
std::string MacText(unsigned long number) {
  char text[32];
  std::snprintf(text, sizeof text, "02:00:00:%02lX:%02lX:%02lX", number >> 16 & 0xFF,
                number >> 8 & 0xFF, number & 0xFF);
  return text;
}

}  // namespace

std::vector<SimulatedDevice> MakeDevices(std::size_t count,
                                         std::optional<std::uint32_t> firstAddress,
                                         std::uint32_t firstNumber) {
  constexpr std::uint32_t kFirstStaticAddress = 0xC0A80165;  // 192.168.1.101
  std::vector<SimulatedDevice> devices(count);
  for (std::size_t i = 0; i < count; ++i) {
    const unsigned long number = firstNumber + i;
    DeviceRecord& settings = devices[i].settings;
    settings.dhcpMode = static_cast<std::uint32_t>(i % 2);
    settings.staticIp = FormatIpv4(HostAddressAt(kFirstStaticAddress, i));
    settings.serialNumber = SerialNumberText(number);
    settings.macAddress = MacText(number);
    if (firstAddress) devices[i].address = HostAddressAt(*firstAddress, i);
  }
  return devices;
}

std::vector<SimulatedDevice> MakeDevicesAt(const std::vector<std::uint32_t>& addresses,
                                           std::uint32_t firstNumber) {
  std::vector<SimulatedDevice> devices = MakeDevices(addresses.size(), std::nullopt, firstNumber);
  for (std::size_t i = 0; i < devices.size(); ++i) devices[i].address = addresses[i];
  return devices;
}

void ShareStaticAddresses(std::vector<SimulatedDevice>& devices, std::size_t every) {
  // With 1 the loop would start at device 0 and reach for the one before it.
  if (every < 2) return;
  // For 3 and seven devices, device 2 takes the address of device 1, and device 5 that of device
  // 4.
  for (std::size_t i = every - 1; i < devices.size(); i += every) {
    devices[i].settings.staticIp = devices[i - 1].settings.staticIp;
    // Both need DHCP off, because ConflictKeysOf gives a static address key only to such rows.
    devices[i].settings.dhcpMode = 0;
    devices[i - 1].settings.dhcpMode = 0;
  }
}

}  // namespace brindlemoor::sim
