#pragma once

#include <string>

namespace brindlemoor {

// The account the program runs as, by its name; its number where it has none.
std::string CurrentUserName();

// The computer's name on the network.
std::string ComputerName();

}  // namespace brindlemoor
