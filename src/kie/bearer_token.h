#pragma once

#include "error/result.h"

#include <string>
#include <string_view>

namespace lumacrest {

inline constexpr std::string_view kInvalidApiKeyMessage = "请输入有效的 Kie.ai API Key";

// The token of the Authorization header ("Bearer " and the token) for the key: the key without the
// Unicode white space around it. A key that still holds a control character (C0, DEL or C1) is refused
// with Validation, so no line break ever reaches a request header.
Result<std::string> bearer_token(std::string_view api_key);

}  // namespace lumacrest
