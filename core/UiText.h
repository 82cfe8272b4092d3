#pragma once
// The user-interface text of a number as a std::string (code page 1251), for the
// core components that build their messages from texts by number.
#include <cstdint>
#include <string>

namespace trw {
std::string UiText(uint16_t id);
}  // namespace trw
