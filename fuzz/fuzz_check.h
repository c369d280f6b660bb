#pragma once

#include <cstdio>
#include <cstdlib>

namespace brindlemoor::fuzz {

// A broken property ends the run like a crash, so that libFuzzer keeps the input.
#define FUZZ_CHECK(condition)                                                               \
  do {                                                                                      \
    if (!(condition)) {                                                                     \
      std::fprintf(stderr, "%s:%d: property broken: %s\n", __FILE__, __LINE__, #condition); \
      std::abort();                                                                         \
    }                                                                                       \
  } while (false)

}  // namespace brindlemoor::fuzz
