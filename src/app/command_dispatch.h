#pragma once

// The one entry through which the page reaches the backend: the command table, the decoding of
// each command's arguments, and where each command runs.

#include "app/app_state.h"
#include "app/command_call.h"
#include "app/window_services.h"

#include <functional>
#include <memory>
#include <string_view>
#include <vector>

namespace lumacrest {

// What the commands need of the window host. Implemented by the shell; a headless stand-in in tests.
class ShellServices : public WindowServices {
public:
    // Runs the task on the window's thread; callable from any thread. Called on the window's thread
    // it runs the task at once, before it returns (the synchronous commands wait for what they hand
    // over there); from another thread it queues it, tasks of one thread in the order given. A task
    // the loop will never run is destroyed, unrun.
    virtual void run_on_main(std::function<void()> task) = 0;
};

struct CommandContext {
    std::shared_ptr<AppState> state;  // null until published
    ShellServices* shell = nullptr;
};

enum class CommandMode { Synchronous, Asynchronous };

// The names of the table, in the order they are registered.
std::vector<std::string_view> command_names();
std::optional<CommandMode> command_mode(std::string_view name);

// Matches the name exactly. A synchronous command runs to its end on the calling (window's)
// thread; an asynchronous one is moved whole into a worker thread, which decodes, runs and
// answers. A name in no row is refused with "Command {name} not found" and answers false.
bool dispatch_command(const CommandContext& context, CommandCall call, CommandResponder responder);

}  // namespace lumacrest
