#pragma once

#include <string_view>

namespace lumacrest {

// Creates every missing table and the one settings row; existing tables stay as they are.
extern const std::string_view kSchemaBatch;

}  // namespace lumacrest
