/*
 * Checks a message text step by step and returns either the command with its arguments or one
 * refusal text, always with the same prefix.
 */
#include "shell/bridge_message.h"

namespace lumacrest {

namespace {

std::unexpected<std::string> malformed(std::string_view detail) {
    return std::unexpected("malformed command message: " + std::string(detail));
}

}  // namespace

std::expected<BridgeMessage, std::string> parse_bridge_message(std::string_view text) {
    auto parsed = parse_strict_json(text);
    if (!parsed) return malformed(parsed.error());
    if (!parsed->is_object()) return malformed(invalid_type(*parsed, "a map"));
    // Other members of the object are not looked at, so extra fields do not cause a refusal.
    const auto command = parsed->find("cmd");
    if (command == parsed->end()) return malformed(missing_field("cmd"));
    if (!command->is_string()) return malformed(invalid_type(*command, "a string"));

    BridgeMessage message{.command = command->get<std::string>(), .args = Json::object()};
    if (const auto args = parsed->find("args"); args != parsed->end() && !args->is_null()) {
        if (!args->is_object()) return malformed(invalid_type(*args, "a map"));
        // Moving is fine here because the parsed text is not used again and the command name was
        // copied out above.
        message.args = std::move(*args);
    }
    return message;
}

}  // namespace lumacrest
