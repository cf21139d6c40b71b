#pragma once

// Calls that carry bytes come as a POST to the page's own origin, the bytes as the body:
// "app://localhost/__invoke/<command>?args=<percent-encoded JSON object>".

#include "util/json.h"

#include <cstddef>
#include <expected>
#include <string>
#include <string_view>

namespace lumacrest {

inline constexpr std::string_view kAppOrigin = "app://localhost/";
inline constexpr std::string_view kInvokePathPrefix = "/__invoke/";

// One byte more than the image gate admits: a longer body is cut there, and the gate still refuses
// it as too large without the rest being read.
inline constexpr std::size_t kInvokeBodyLimit = 26'214'401;

struct InvokeRequest {
    std::string command;
    Json args = Json::object();
};

// The path of an address of the page's origin, without query or fragment, still encoded; none for
// another origin.
std::optional<std::string_view> app_request_path(std::string_view uri);

bool is_invoke_path(std::string_view path);

// The command and its arguments; a plain refusal text when the address is malformed. Absent args
// are an empty object; present ones must be a JSON object.
std::expected<InvokeRequest, std::string> parse_invoke_request(std::string_view uri);

}  // namespace lumacrest
