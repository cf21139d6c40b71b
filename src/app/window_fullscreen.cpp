/*
 * Looks up the window through the scope and passes the switch to its thread.
 */
#include "app/window_fullscreen.h"

namespace lumacrest::commands {

CommandReply set_window_fullscreen(CommandScope& scope, bool fullscreen) {
    ShellServices* shell = TRY(scope.window_host("window"));
    // Captured by value, because the task may run after this function has returned.
    shell->run_on_main([shell, fullscreen] { shell->set_fullscreen(fullscreen); });
    return std::string("null");
}

}  // namespace lumacrest::commands
