#include "kie/service_envelope.h"

#include "error/result.h"

#include <algorithm>
#include <array>
#include <limits>
#include <optional>

namespace lumacrest {

namespace {

// Where the reader's texts start quoting the input: a token it could not read, or a number too
// large for a double.
constexpr std::array<std::string_view, 2> kEchoStarts = {"; last read: '", " parsing '"};

// Whether the brackets of the text, outside its strings, ever open more than kMaxReplyJsonDepth
// levels. One pass, no allocation; a malformed text is left for the parser to describe.
bool nests_too_deep(std::string_view text) {
    std::size_t depth = 0;
    bool in_string = false;
    bool escaped = false;
    for (const char c : text) {
        if (in_string) {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                in_string = false;
            continue;
        }
        switch (c) {
        case '"': in_string = true; break;
        case '[':
        case '{':
            if (++depth > kMaxReplyJsonDepth) return true;
            break;
        case ']':
        case '}':
            if (depth > 0) --depth;
            break;
        default: break;
        }
    }
    return false;
}

// The reader's text up to where it quotes the input.
std::string without_echo(std::string_view what) {
    std::size_t end = what.size();
    for (const auto start : kEchoStarts) end = std::min(end, what.find(start));
    return std::string(what.substr(0, end));
}

}  // namespace

JsonResult<Json> parse_reply_json(std::string_view body) {
    if (nests_too_deep(body))
        return json_fail("nesting too deep: more than " + std::to_string(kMaxReplyJsonDepth) + " levels");
    try {
        return Json::parse(body.begin(), body.end());
    } catch (const Json::exception& e) {
        return json_fail(without_echo(e.what()));
    }
}

const Json* find_member(const Json& value, std::string_view key) {
    if (!value.is_object()) return nullptr;
    const auto it = value.find(key);
    return it == value.end() ? nullptr : &*it;
}

std::optional<std::int64_t> json_as_i64(const Json& value) {
    if (value.is_number_unsigned()) {
        const auto u = value.get<std::uint64_t>();
        if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return std::nullopt;
        return static_cast<std::int64_t>(u);
    }
    if (value.is_number_integer()) return value.get<std::int64_t>();
    return std::nullopt;
}

JsonResult<ServiceEnvelope> read_service_envelope(int http_status, std::string_view body,
                                                  std::string_view message_fallback) {
    ServiceEnvelope envelope{TRY(parse_reply_json(body)), http_status, std::string(message_fallback)};
    if (const Json* code = find_member(envelope.value, "code")) {
        if (const auto fitted = json_as_i64(*code)) envelope.response_code = *fitted;
    }
    if (const Json* msg = find_member(envelope.value, "msg"); msg && msg->is_string())
        envelope.response_message = msg->get<std::string>();
    return envelope;
}

}  // namespace lumacrest
