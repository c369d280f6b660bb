/*
 * Dumps a value compactly, replacing invalid UTF-8 rather than throwing, then escapes what dump
 * leaves raw.
 */
#include "format/json_line.h"

#include "text/control_characters.h"

namespace brindlemoor {

std::string JsonLine(const nlohmann::ordered_json& value) {
  return EscapeDelAndC1(
             value.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace)) +
         '\n';
}

}  // namespace brindlemoor
