/*
 * Feeds ExtendTickCount a 64-bit previous value and a new 32-bit count and compares the 64-bit
 * result. A count below the previous value's low half stands for one wrap.
 */
#include <gtest/gtest.h>

#include <cstdint>

#include "winxp/tick_count_extension.h"

namespace brindlemoor {
namespace {

struct Extension {
  const char* name;
  std::uint64_t previous;
  std::uint32_t now;
  std::uint64_t expected;
};

TEST(TickCountExtension, CarriesTheWrapsOfTheThirtyTwoBitCount) {
  const Extension cases[] = {
      {"first reading", 0, 1000, 1000},
      {"same tick", 1000, 1000, 1000},
      {"later in the first period", 1000, 5000, 5000},
      {"at the last tick before the wrap", 1000, 0xFFFFFFFF, 0xFFFFFFFF},
      {"wrapped to zero", 0xFFFFFFFF, 0, 0x100000000},
      {"wrapped past zero", 0xFFFFF000, 0x10, 0x100000010},
      {"later in the second period", 0x100000010, 0x20, 0x100000020},
      {"third wrap", 0x2FFFFFFF0, 0x5, 0x300000005},
      {"a whole period less a tick later", 0x100000005, 0x4, 0x200000004},
  };
  // 0xFFFFF000 followed by 0x10 went backwards, so 0x100000000 is added, giving 0x100000010; an
  // equal count adds nothing.
  for (const Extension& c : cases) {
    EXPECT_EQ(ExtendTickCount(c.previous, c.now), c.expected) << c.name;
  }
}

}  // namespace
}  // namespace brindlemoor
