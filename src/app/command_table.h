#pragma once

// The command table: every command the page may call, in the order of registration, with where it
// runs, the arguments it takes (decoded in this order before its body runs) and its body.

#include "app/command_arguments.h"
#include "app/command_dispatch.h"
#include "app/command_reply.h"

#include <expected>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

namespace lumacrest {

// What a command's body may reach: the published state and the window host.
class CommandScope {
public:
    CommandScope(const CommandContext& context, std::string_view command) : m_context(context), m_command(command) {}

    // Only for commands that take the state; the dispatch refuses them while none is published.
    AppState& state() const { return *m_context.state; }
    WorkspaceStore& store() const { return *state().store; }
    GenerationOrchestrator& engine() const { return *state().orchestrator; }
    ShellServices* shell() const { return m_context.shell; }
    // The window host of a command that takes the window (`argument` "app" or "window"); a
    // headless studio has none, and the call is refused naming the argument.
    std::expected<ShellServices*, CommandFailure> window_host(std::string_view argument) const {
        if (m_context.shell) return m_context.shell;
        return refuse_call("invalid args `" + std::string(argument) + "` for command `" + std::string(m_command) +
                           "`: the studio's window is not available");
    }
    std::string_view command() const { return m_command; }

private:
    const CommandContext& m_context;
    std::string_view m_command;
};

struct CommandRow {
    std::string_view name;
    CommandMode mode = CommandMode::Synchronous;
    // Every command but the window-only ones works on the published state.
    bool takes_state = true;
    std::vector<ArgumentSpec> arguments;
    // Decodes the arguments, then runs the body.
    std::function<CommandReply(CommandScope&, ArgumentSource&)> run;
};

inline constexpr bool kTakesState = true;
inline constexpr bool kWindowOnly = false;

// A row whose body receives the decoded values, one parameter per argument, in order.
template <typename... Specs>
CommandRow command_row(std::string_view name, CommandMode mode, bool takes_state,
                       CommandReply (*body)(CommandScope&, typename Specs::Value...), Specs... specs) {
    return {name,
            mode,
            takes_state,
            {argument_spec(specs)...},
            [body, specs...](CommandScope& scope, ArgumentSource& source) -> CommandReply {
                auto values = TRY(decode_arguments(source, specs...));
                return std::apply([&](auto&... value) { return body(scope, std::move(value)...); }, values);
            }};
}

// Built once; constant afterwards.
std::span<const CommandRow> command_table();
const CommandRow* find_command_row(std::string_view name);

}  // namespace lumacrest
