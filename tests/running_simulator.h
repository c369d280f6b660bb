#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <string>

#include "protocol/ipv4_text.h"
#include "sim/device_simulator.h"

namespace brindlemoor {

// The i-th extra address of the test namespace, 198.18.1.i.
inline std::uint32_t HostAddress(int i) { return *ParseIpv4Text("198.18.1." + std::to_string(i)); }

// A simulator answering from 198.18.1.1 on for the length of a test.
class RunningSimulator {
 public:
  RunningSimulator(std::size_t count, std::chrono::milliseconds rebootSilence)
      : simulator_(Options(count, rebootSilence)) {
    std::string error;
    EXPECT_TRUE(simulator_.Start(&error)) << error;
  }
  sim::DeviceSimulator* operator->() { return &simulator_; }

 private:
  static sim::SimulatorOptions Options(std::size_t count, std::chrono::milliseconds rebootSilence) {
    sim::SimulatorOptions options;
    options.count = count;
    options.firstAddress = HostAddress(1);
    options.rebootSilence = rebootSilence;
    return options;
  }
  sim::DeviceSimulator simulator_;
};

}  // namespace brindlemoor
