#pragma once

#include <string>
#include <string_view>

namespace brindlemoor {

// The form in which a MAC text typed by the user is compared with the
// devices' and with others typed: hexadecimal digits in either case are the
// same.
std::string MacKey(std::string_view mac);

}  // namespace brindlemoor
