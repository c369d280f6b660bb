#pragma once

#include <string_view>

#include <nlohmann/json.hpp>

namespace brindlemoor {

// A text a device sends, as the JSON forms write it: decoded from code page
// 936 under `key`, and its exact bytes in lowercase hex under the key with
// kJsonHexKeySuffix, since decoding shows bytes code page 936 does not define
// as U+FFFD.
void PutDeviceText(nlohmann::ordered_json& object, std::string_view key, std::string_view cp936);

}  // namespace brindlemoor
