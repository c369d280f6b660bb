#include "table/mac_key.h"

#include <algorithm>
#include <cctype>

namespace brindlemoor {

std::string MacKey(std::string_view mac) {
  std::string key(mac);
  std::transform(key.begin(), key.end(), key.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return key;
}

}  // namespace brindlemoor
