#pragma once

#include "error/result.h"

#include <string>
#include <string_view>

namespace lumacrest {

// A key as the user typed it, ready to be verified and stored: without the white space around it.
// Seven bytes or fewer, or a control character anywhere in it (it would break the request
// header), is refused with Validation "请输入有效的 Kie.ai API Key".
Result<std::string> entered_api_key(std::string_view typed);

}  // namespace lumacrest
