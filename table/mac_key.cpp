/*
 * Upper-cases MAC texts, either into a new key or while comparing two; both functions must fold
 * alike.
 */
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

bool SameMac(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    // toupper needs a non-negative value, which a plain char above 0x7F may not be.
    return std::toupper(static_cast<unsigned char>(x)) ==
           std::toupper(static_cast<unsigned char>(y));
  });
}

}  // namespace brindlemoor
