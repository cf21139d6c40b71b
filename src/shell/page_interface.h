#pragma once

#include <string_view>

namespace lumacrest {

// The script of page_interface.js, compiled in.
std::string_view page_interface_script();

}  // namespace lumacrest
