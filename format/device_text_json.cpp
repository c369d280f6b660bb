/*
 * Adds one text to a JSON object twice, both times from the same undecoded bytes.
 */
#include "format/device_text_json.h"

#include <string>

#include "format/table_format.h"
#include "text/cp936_text.h"
#include "text/hex_bytes.h"

namespace brindlemoor {

void PutDeviceText(nlohmann::ordered_json& object, std::string_view key, std::string_view cp936) {
  const std::string name(key);
  object[name] = Cp936ToUtf8(cp936);
  // Set second, as ordered_json keeps insertion order: a new "sn" is followed by "sn_hex".
  object[name + std::string(kJsonHexKeySuffix)] = ToHex(cp936);
}

}  // namespace brindlemoor
