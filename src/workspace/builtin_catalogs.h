#pragma once

// The seed lists of the built-in library, compiled in at build time from
// resources/builtin/templates.json and resources/builtin/logos.json, so the backend reads the very
// bytes the page serves under "/builtin/".

#include <string_view>

namespace lumacrest {

std::string_view builtin_templates_json();
std::string_view builtin_logos_json();

}  // namespace lumacrest
