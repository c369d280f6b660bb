#pragma once

#include <sys/stat.h>

#include <filesystem>
#include <string>

namespace brindlemoor::tests {

// A node of the same device as the system's /dev/`name` (null, full), made in
// `dir`, so that a write that wrongly replaced it would not replace the
// system's; the system's own where no node may be made, which then may not
// be replaced either.
inline std::filesystem::path DeviceNode(const std::filesystem::path& dir, const std::string& name) {
  const std::filesystem::path system = "/dev/" + name;
  struct stat device {};
  if (stat(system.c_str(), &device) != 0) return system;
  const std::filesystem::path node = dir / name;
  if (mknod(node.c_str(), S_IFCHR | 0666, device.st_rdev) != 0) return system;
  return node;
}

// Whether `path` is still the device /dev/`name` is.
inline bool IsDevice(const std::filesystem::path& path, const std::string& name) {
  struct stat device {};
  struct stat system {};
  return stat(path.c_str(), &device) == 0 && stat(("/dev/" + name).c_str(), &system) == 0 &&
         S_ISCHR(device.st_mode) && device.st_rdev == system.st_rdev;
}

}  // namespace brindlemoor::tests
