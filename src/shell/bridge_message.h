#pragma once

// One message of the page over the command channel: a JSON text {"cmd": name, "args": object}.
// Texts cross the channel, never script objects, so key order and bytes arrive as sent.

#include "util/json.h"

#include <expected>
#include <string>
#include <string_view>

namespace lumacrest {

inline constexpr std::string_view kBridgeHandlerName = "lumacrest";

struct BridgeMessage {
    std::string command;
    Json args = Json::object();
};

// A plain refusal text for anything else. Absent or null args are an empty object.
std::expected<BridgeMessage, std::string> parse_bridge_message(std::string_view text);

}  // namespace lumacrest
