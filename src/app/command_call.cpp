#include "app/command_call.h"

#include "util/json_writer.h"

#include <utility>

namespace lumacrest {

namespace {

std::string json_string_text(std::string_view text) {
    std::string json;
    JsonWriter(json).value(text);
    return json;
}

}  // namespace

std::string envelope_text(const CommandOutcome& outcome) {
    return (outcome.ok ? R"({"ok":)" : R"({"err":)") + outcome.json + "}";
}

CommandResponder::CommandResponder(std::string command, Complete complete)
    : m_command(std::move(command)), m_complete(std::move(complete)) {}

CommandResponder::CommandResponder(CommandResponder&& other) noexcept
    : m_command(std::move(other.m_command)), m_complete(std::exchange(other.m_complete, nullptr)) {}

CommandResponder::~CommandResponder() {
    if (!m_complete) return;
    // A destructor must not throw; a completion that fails here has no one left to tell.
    try {
        refuse("Command " + m_command + " ended without a reply");
    } catch (...) {}
}

void CommandResponder::reply_json(std::string json) { finish({true, std::move(json)}); }

void CommandResponder::fail(const StudioError& error) { finish({false, error.into_command_error()}); }

void CommandResponder::refuse(std::string_view text) { finish({false, json_string_text(text)}); }

void CommandResponder::finish(CommandOutcome outcome) {
    // Taken out first, so a completion that re-enters or throws still counts as the one answer.
    Complete complete = std::exchange(m_complete, nullptr);
    if (complete) complete(std::move(outcome));
}

}  // namespace lumacrest
