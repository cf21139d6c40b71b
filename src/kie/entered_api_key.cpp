/*
 * Passes typed text through bearer_token first, then counts the bytes of its result, so
 * surrounding blanks cannot lengthen a short key.
 */
#include "kie/entered_api_key.h"

#include "kie/bearer_token.h"

namespace lumacrest {

namespace {
constexpr std::size_t kShortestApiKey = 8;
}  // namespace

Result<std::string> entered_api_key(std::string_view typed) {
    std::string key = TRY(bearer_token(typed));
    if (key.size() < kShortestApiKey) return fail(StudioError::validation(std::string(kInvalidApiKeyMessage)));
    return key;
}

}  // namespace lumacrest
