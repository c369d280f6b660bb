#include <iostream>
#include <map>
#include <string>

#include <CLI/CLI.hpp>

#include "cli/cli_commands.h"

using namespace brindlemoor::cli;

int main(int argc, char** argv) {
  CLI::App app{
      "Finds Brindlemoor devices on the local IPv4 network, changes their settings and restarts "
      "them.",
      "brindlemoor-cli"};
  app.require_subcommand(1);
  app.footer("Exit status: 0 done, 1 the device did not confirm, 2 command line or value refused.");

  auto* scan = app.add_subcommand("scan", "Broadcast a discovery and list the devices that answer");
  const std::map<std::string, OutputFormat> formats{
      {"text", OutputFormat::kText}, {"csv", OutputFormat::kCsv}, {"json", OutputFormat::kJson}};
  std::string formatName = "text";
  scan->add_option("--format", formatName, "Output form")
      ->check(CLI::IsMember(formats))
      ->capture_default_str();
  bool showPassTimes = false;
  scan->add_flag("--timing", showPassTimes,
                 "Tell on stderr how long each pass took and when its last reply came");

  auto* set = app.add_subcommand("set", "Send new settings to one device");
  SetArguments setArguments;
  // One device's address, or every device on purpose; never both.
  auto* setTarget = set->add_option_group("target", "Which device: exactly one of");
  setTarget->add_option("--target", setArguments.target,
                        "Address the device answers from (its LIVE IP); never a broadcast address");
  setTarget->add_flag("--all-devices", setArguments.allDevices,
                      "Send to every device that hears the limited broadcast 255.255.255.255");
  setTarget->require_option(1);
  set->add_option("--sn", setArguments.serialNumber, "Serial number, 8 bytes")->required();
  set->add_option("--dhcp", setArguments.dhcp, "1 to take an address by DHCP, 0 for the static one")
      ->required();
  set->add_option("--static-ip", setArguments.staticIp, "Static IPv4 address")->required();
  set->add_option("--mac", setArguments.mac, "MAC address, like 00:1A:2B:3C:4D:5E")->required();

  auto* reboot = app.add_subcommand("reboot", "Ask one device to restart");
  RebootArguments rebootArguments;
  std::string rebootMac;
  auto* rebootTarget = reboot->add_option_group("target", "Which device: exactly one of");
  rebootTarget->add_option(
      "--target", rebootArguments.target,
      "Address the device answers from (its LIVE IP); never a broadcast address");
  rebootTarget->add_flag("--all-devices", rebootArguments.allDevices,
                         "Restart every device that hears the limited broadcast 255.255.255.255");
  rebootTarget->require_option(1);
  auto* rebootMacOption =
      reboot->add_option("--mac", rebootMac,
                         "MAC address of the device, to recognise its answer from another address");

  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& error) {
    // Help goes to stdout, a refused command line to stderr.
    app.exit(error);
    return error.get_exit_code() == 0 ? kExitSuccess : kExitUsage;
  }

  if (scan->parsed()) return RunScan(formats.at(formatName), showPassTimes, std::cout, std::cerr);
  if (set->parsed()) return RunSet(setArguments, std::cout, std::cerr);
  if (rebootMacOption->count() > 0) rebootArguments.mac = rebootMac;
  return RunReboot(rebootArguments, std::cout, std::cerr);
}
