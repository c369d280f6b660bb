#pragma once

#include <string>
#include <string_view>

namespace brindlemoor {

// The form in which MAC texts are compared when they name a device: a plan's
// with each other and with the devices', and the devices' with each other
// when the table looks for MACs several rows share. Hexadecimal digits in
// either case are the same, as a spreadsheet may have changed them.
std::string MacKey(std::string_view mac);
// Whether two MAC texts have one MacKey, without building either: for the
// receive path, where each reply is compared.
bool SameMac(std::string_view a, std::string_view b);

}  // namespace brindlemoor
