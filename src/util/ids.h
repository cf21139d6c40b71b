#pragma once

#include <string>
#include <string_view>

namespace lumacrest {

// A row key: the kind prefix followed by a random version-4 UUID as 32 lower-case hex digits.
std::string new_id(std::string_view prefix);

}  // namespace lumacrest
