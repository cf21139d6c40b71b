#pragma once

// A stored cover's pixels put on the system clipboard, for pasting into other programs.

#include "app/command_table.h"

#include <filesystem>
#include <string>

namespace lumacrest {

// Decodes the file whole and hands its RGBA pixels to the window's clipboard, on the calling
// thread (the window's: the command is synchronous). Without a window the clipboard cannot be
// opened.
Result<void> copy_cover_to_system_clipboard(ShellServices* shell, const std::filesystem::path& file);

namespace commands {
// Only managed or built-in files, through the store's path guard.
CommandReply copy_cover_to_clipboard(CommandScope& scope, std::string file_path);
}  // namespace commands

}  // namespace lumacrest
