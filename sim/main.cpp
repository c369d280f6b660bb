// brindlemoor-sim: stands in for a number of devices on the local network, for
// trying the tool out and for tests.

#include <pthread.h>
#include <signal.h>

#include <CLI/CLI.hpp>
#include <chrono>
#include <cstdint>
#include <iostream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "protocol/ipv4_text.h"
#include "sim/device_simulator.h"
#include "sim/fault_options.h"
#include "sim/interface_addresses.h"

namespace {

using brindlemoor::FormatIpv4;
using brindlemoor::ParseIpv4Text;
using brindlemoor::sim::AddFault;
using brindlemoor::sim::DeviceSimulator;
using brindlemoor::sim::MakeDevices;
using brindlemoor::sim::ShareStaticAddresses;
using brindlemoor::sim::SimulatorOptions;

// Exit statuses: 2 for options that cannot be used, 1 when the simulator does not start. A stop by
// signal ends with 0.
constexpr int kUsageError = 2;
constexpr int kBindError = 1;
constexpr std::uint32_t kLastDeviceNumber = 999999;  // the last with an 8-character serial number

// An IPv4 address option, checked by the same text rules the tool uses.
CLI::Validator Ipv4Address() {
  return CLI::Validator(
      [](std::string& text) {
        // CLI11 takes an empty string from a validator as acceptance and any other as the error
        // message.
        return ParseIpv4Text(text) ? std::string() : "not an IPv4 address: " + text;
      },
      "IPV4");
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"Stands in for devices that answer the tool's UDP requests.", "brindlemoor-sim"};
  SimulatorOptions options;
  std::string firstAddress;
  std::string bindAddress = "0.0.0.0";
  double rebootSeconds = 3;
  unsigned jitterMs = 0;
  bool quiet = false;
  auto* countOption = app.add_option("--count", options.count, "Number of devices")
                          ->check(CLI::Range(1u, kLastDeviceNumber))
                          ->capture_default_str();
  app.add_option("--first-number", options.firstNumber,
                 "Number of the first device, which its serial number and MAC address follow")
      ->check(CLI::Range(1u, kLastDeviceNumber))
      ->capture_default_str();
  auto* firstAddressOption =
      app.add_option("--first-address", firstAddress,
                     "Devices answer from this address and the ones after it")
          ->check(Ipv4Address());
  std::string addressesOf;
  app.add_option("--addresses-of", addressesOf,
                 "One device answers from each IPv4 address of this interface, and --count is "
                 "their number (a site behind a router, say)")
      ->type_name("INTERFACE")
      ->excludes(firstAddressOption)
      ->excludes(countOption);
  app.add_option("--bind", bindAddress, "Address to listen on")
      ->check(Ipv4Address())
      ->capture_default_str();
  app.add_option("--port", options.port, "UDP port to listen on")
      ->check(CLI::Range(1, 65535))
      ->capture_default_str();
  app.add_option("--reboot-seconds", rebootSeconds, "How long a rebooted device stays silent")
      ->check(CLI::Range(0.0, 86400.0))
      ->capture_default_str();
  app.add_option("--jitter-ms", jitterMs, "Each reply waits a random 0 to J milliseconds")
      ->check(CLI::Range(0, 60000))
      ->capture_default_str();
  std::size_t shareStaticEvery = 0;
  app.add_option("--share-static", shareStaticEvery,
                 "Every Nth device takes the static address of the one before it, both with "
                 "DHCP off")
      ->check(CLI::Range(2, 999999));
  app.add_option("--seed", options.seed, "Seed of the reply delays and the faults")
      ->capture_default_str();
  app.add_flag("--quiet", quiet, "Do not log each request");
  std::vector<std::string> faults;
  app.add_option("--fault", faults, "Misbehave as a hostile or broken network would (see below)")
      ->delimiter(',')
      ->type_name("FAULT")
      ->check(CLI::Validator(
          [](std::string& text) {
            brindlemoor::sim::FaultOptions scratch;
            return AddFault(text, scratch).value_or("");
          },
          ""));
  app.footer(std::string(brindlemoor::sim::kFaultHelp));
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& error) {
    const int code = app.exit(error);
    return code == 0 ? 0 : kUsageError;
  }

  if (options.firstNumber - 1 + options.count > kLastDeviceNumber) {
    std::cerr << "brindlemoor-sim: --first-number and --count number devices past "
              << kLastDeviceNumber << '\n';
    return kUsageError;
  }
  if (!firstAddress.empty()) {
    options.firstAddress = *ParseIpv4Text(firstAddress);
    if (*options.firstAddress == 0 || *options.firstAddress == brindlemoor::kAllOnesAddress) {
      std::cerr << "brindlemoor-sim: --first-address must be a host address\n";
      return kUsageError;
    }
  }
  options.bindAddress = *ParseIpv4Text(bindAddress);
  for (const std::string& fault : faults) AddFault(fault, options.faults);
  options.rebootSilence =
      std::chrono::round<std::chrono::milliseconds>(std::chrono::duration<double>(rebootSeconds));
  options.jitter = std::chrono::milliseconds(jitterMs);
  // Keeping every request would only grow for as long as the simulator runs.
  options.recordRequests = false;

  // Blocked before the simulator's thread starts, so that only sigwait below
  // ever sees these signals.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

  std::vector<brindlemoor::sim::SimulatedDevice> devices;
  if (!addressesOf.empty()) {
    const auto addresses = brindlemoor::sim::InterfaceAddresses(addressesOf);
    if (!addresses || addresses->empty()) {
      std::cerr << "brindlemoor-sim: " << addressesOf << " has no IPv4 address\n";
      return kUsageError;
    }
    if (options.firstNumber - 1 + addresses->size() > kLastDeviceNumber) {
      std::cerr << "brindlemoor-sim: --first-number and " << addressesOf
                << "'s addresses number devices past " << kLastDeviceNumber << '\n';
      return kUsageError;
    }
    options.count = addresses->size();
    devices = brindlemoor::sim::MakeDevicesAt(*addresses, options.firstNumber);
  } else {
    devices = MakeDevices(options.count, options.firstAddress, options.firstNumber);
  }
  ShareStaticAddresses(devices, shareStaticEvery);
  DeviceSimulator simulator(options, std::move(devices));
  if (!quiet) simulator.SetLog(&std::cerr);
  std::string error;
  if (!simulator.Start(&error)) {
    std::cerr << "brindlemoor-sim: " << error << '\n';
    return kBindError;
  }
  std::cerr << "listening on " << FormatIpv4(options.bindAddress) << ':' << options.port << " with "
            << options.count << " devices" << std::endl;

  int signal = 0;
  sigwait(&stopSignals, &signal);
  simulator.Stop();
  if (options.faults.junkFloodRate > 0) {
    std::cerr << "junk flood: " << simulator.JunkFloodSent() << " datagrams, "
              << static_cast<unsigned long>(simulator.JunkFloodRate()) << " per second\n";
  }
  return 0;
}
