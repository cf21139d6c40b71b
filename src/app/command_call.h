#pragma once

// One call of the page: a command name, its JSON arguments and, for the byte-carrying commands,
// the request body the page posted; and the responder that completes it exactly once.

#include "error/studio_error.h"
#include "util/files.h"
#include "util/json.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace lumacrest {

struct CommandCall {
    std::string name;
    Json args = Json::object();
    // The bytes of the call's "bytes" argument when they came as a POST body.
    std::optional<Bytes> body;
};

// What a call completes with: the reply's JSON, or the failure value's JSON (an ErrorPayload
// object, or a JSON string for a plain-text refusal).
struct CommandOutcome {
    bool ok = false;
    std::string json;
    bool operator==(const CommandOutcome&) const = default;
};

// The one text that crosses back to the page: {"ok":<reply>} or {"err":<failure value>}.
std::string envelope_text(const CommandOutcome& outcome);

// Completes a call exactly once. A responder dropped without an answer (a command that forgot, a
// task that threw) answers a plain-text failure, so no call of the page waits forever.
// `complete` may be called from any thread.
class CommandResponder {
public:
    using Complete = std::function<void(CommandOutcome)>;
    CommandResponder(std::string command, Complete complete);
    CommandResponder(CommandResponder&& other) noexcept;
    CommandResponder& operator=(CommandResponder&&) = delete;
    CommandResponder(const CommandResponder&) = delete;
    ~CommandResponder();

    const std::string& command() const { return m_command; }
    void reply_json(std::string json);
    void fail(const StudioError& error);
    // A plain-text refusal ("Command x not found", an argument error).
    void refuse(std::string_view text);
    void finish(CommandOutcome outcome);

private:
    std::string m_command;
    Complete m_complete;
};

}  // namespace lumacrest
