#include "app/command_dispatch.h"

#include "app/command_table.h"

#include <system_error>
#include <thread>
#include <variant>

namespace lumacrest {

namespace {

template <typename... Ways>
struct Overloaded : Ways... {
    using Ways::operator()...;
};

CommandReply run_row(const CommandRow& row, const CommandContext& context, CommandCall& call) {
    if (row.takes_state && !context.state)
        return refuse_call("invalid args `state` for command `" + std::string(row.name) +
                           "`: the studio's state is not available yet");
    CommandScope scope(context, row.name);
    ArgumentSource source(row.name, call.args, call.body);
    return row.run(scope, source);
}

void answer(CommandResponder& responder, CommandReply reply) {
    if (reply) return responder.reply_json(std::move(*reply));
    std::visit(Overloaded{[&](const StudioError& error) { responder.fail(error); },
                          [&](const Refusal& refusal) { responder.refuse(refusal.text); }},
               reply.error());
}

// An exception that escapes a command leaves the responder to answer for it as it goes, so the
// page's call still ends and the window's loop never sees the exception.
void run_and_answer(const CommandRow& row, const CommandContext& context, CommandCall call,
                    CommandResponder responder) noexcept {
    try {
        answer(responder, run_row(row, context, call));
    } catch (...) {}
}

}  // namespace

std::vector<std::string_view> command_names() {
    std::vector<std::string_view> names;
    for (const auto& row : command_table()) names.push_back(row.name);
    return names;
}

std::optional<CommandMode> command_mode(std::string_view name) {
    const CommandRow* row = find_command_row(name);
    if (!row) return std::nullopt;
    return row->mode;
}

bool dispatch_command(const CommandContext& context, CommandCall call, CommandResponder responder) {
    const CommandRow* row = find_command_row(call.name);
    if (!row) {
        responder.refuse("Command " + call.name + " not found");
        return false;
    }
    if (row->mode == CommandMode::Synchronous) {
        run_and_answer(*row, context, std::move(call), std::move(responder));
        return true;
    }
    // Nothing of the call is looked at here: the worker decodes, runs and answers. Nobody joins
    // it; the call stays pending until it answers.
    try {
        std::thread([row, context, call = std::move(call), responder = std::move(responder)]() mutable {
            run_and_answer(*row, context, std::move(call), std::move(responder));
        }).detach();
    } catch (const std::system_error&) {
        // The thread did not start; the responder went with its closure and answered the call.
    }
    return true;
}

}  // namespace lumacrest
