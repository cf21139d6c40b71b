#pragma once

// The task-creation document for one image model: each model family names its image list and its
// resolution in its own way and carries a few fixed options.

#include "error/result.h"

#include <nlohmann/json.hpp>

#include <span>
#include <string>
#include <string_view>

namespace lumacrest {

// {"input": {...}, "model": ...} with the keys of every object in ascending byte order. The prompt,
// the image addresses (in their order) and the aspect ratio are sent unchanged. Fails with
// Validation for an economy model, a model id no family knows (compared byte for byte) and a
// resolution the model cannot take.
Result<nlohmann::json> build_create_task_payload(std::string_view model_id, std::string_view prompt,
                                                 std::span<const std::string> image_urls, std::string_view aspect_ratio,
                                                 std::string_view resolution);

}  // namespace lumacrest
