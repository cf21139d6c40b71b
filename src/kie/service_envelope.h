#pragma once

// The JSON envelope {"code", "msg", "data"} that the service's credit, upload, task-creation and
// task-record endpoints answer with, read from the raw body of a reply.

#include "util/json.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace lumacrest {

// Deeper documents are refused before they are parsed: replies nest a handful of levels, and the
// library copies, compares and writes values recursively.
inline constexpr std::size_t kMaxReplyJsonDepth = 512;

// Parses one JSON document (only white space may follow it). A key given twice keeps its last
// value; a number too large for a double is a failure. A failure is the reader's own text, without
// its echo of the input (which may be megabytes of body and not UTF-8).
JsonResult<Json> parse_reply_json(std::string_view body);

// The member `key` of an object, or null when the value is no object or has no such member.
const Json* find_member(const Json& value, std::string_view key);

struct ServiceEnvelope {
    // The whole reply value (any JSON value, not necessarily an object).
    Json value;
    // `code` when it is a JSON integer that fits an i64, otherwise the HTTP status.
    std::int64_t response_code = 0;
    // `msg` when it is a JSON text, otherwise the endpoint's fallback text.
    std::string response_message;

    // The envelope's `data`, or null when it has none.
    const Json* data() const { return find_member(value, "data"); }
};

// Reads the body and derives the response code and message; a body that is not JSON is answered
// with the reader's text.
JsonResult<ServiceEnvelope> read_service_envelope(int http_status, std::string_view body,
                                                  std::string_view message_fallback);

// A JSON integer that fits a signed 64-bit integer (an unsigned one above its maximum does not).
std::optional<std::int64_t> json_as_i64(const Json& value);

}  // namespace lumacrest
