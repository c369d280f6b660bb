#pragma once

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace brindlemoor::tests {

// Takes the calling thread's effective capabilities away while it lives, so
// that file modes hold for root as for any user; they come back after. Only
// the effective set goes: the permitted one stays, to take them back from.
class WithoutCapabilities {
 public:
  WithoutCapabilities() {
    syscall(SYS_capget, &header_, saved_);
    __user_cap_data_struct reduced[2] = {};
    for (int i = 0; i < 2; ++i) {
      reduced[i].permitted = saved_[i].permitted;
      reduced[i].inheritable = saved_[i].inheritable;
    }
    syscall(SYS_capset, &header_, reduced);
  }
  ~WithoutCapabilities() { syscall(SYS_capset, &header_, saved_); }
  WithoutCapabilities(const WithoutCapabilities&) = delete;
  WithoutCapabilities& operator=(const WithoutCapabilities&) = delete;

 private:
  __user_cap_header_struct header_{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct saved_[2] = {};
};

}  // namespace brindlemoor::tests
