#pragma once

// The window into or out of full screen, when the page maximises or restores its canvas.

#include "app/command_table.h"

namespace lumacrest::commands {

// Handed to the window's thread (at once when called there); the reply does not wait for the
// window to change.
CommandReply set_window_fullscreen(CommandScope& scope, bool fullscreen);

}  // namespace lumacrest::commands
