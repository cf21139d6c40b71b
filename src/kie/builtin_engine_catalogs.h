#pragma once

// The workflow and model catalogs, compiled in at build time from resources/builtin/workflows.json
// and resources/builtin/models.json, so the engine reads the very bytes the page serves.

#include <string_view>

namespace lumacrest {

std::string_view builtin_workflows_json();
std::string_view builtin_models_json();

}  // namespace lumacrest
