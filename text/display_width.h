#pragma once

#include <cstddef>
#include <string_view>

namespace brindlemoor {

// How many terminal columns a UTF-8 text takes: East Asian wide and fullwidth
// characters take two, every other character one. A byte that starts no valid
// sequence counts as one character.
std::size_t DisplayWidth(std::string_view utf8);

}  // namespace brindlemoor
