#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "protocol/ipv4_text.h"
#include "sim/device_simulator.h"

namespace brindlemoor {

// The i-th extra address of the test namespace, 198.18.1.i.
inline std::uint32_t HostAddress(int i) { return *ParseIpv4Text("198.18.1." + std::to_string(i)); }

// A simulator answering for the length of a test; a failure to start fails
// the test. Its sockets live in the network namespace of the thread that
// makes it.
class RunningSimulator {
 public:
  // `count` devices answering from 198.18.1.1 on.
  RunningSimulator(std::size_t count, std::chrono::milliseconds rebootSilence)
      : RunningSimulator(Options(count, rebootSilence)) {}
  // As `options` say.
  explicit RunningSimulator(const sim::SimulatorOptions& options)
      : RunningSimulator(
            options, sim::MakeDevices(options.count, options.firstAddress, options.firstNumber)) {}
  // As `options` say, but for `devices` (and as many) in place of the ones
  // the options would make.
  RunningSimulator(const sim::SimulatorOptions& options,
                   const std::vector<sim::SimulatedDevice>& devices)
      : simulator_(WithCount(options, devices.size()), devices) {
    std::string error;
    EXPECT_TRUE(simulator_.Start(&error)) << error;
  }
  sim::DeviceSimulator* operator->() { return &simulator_; }
  const sim::DeviceSimulator* operator->() const { return &simulator_; }

 private:
  static sim::SimulatorOptions Options(std::size_t count, std::chrono::milliseconds rebootSilence) {
    sim::SimulatorOptions options;
    options.count = count;
    options.firstAddress = HostAddress(1);
    options.rebootSilence = rebootSilence;
    return options;
  }
  static sim::SimulatorOptions WithCount(sim::SimulatorOptions options, std::size_t count) {
    options.count = count;
    return options;
  }
  sim::DeviceSimulator simulator_;
};

}  // namespace brindlemoor
