#pragma once

// A stored cover dragged out of the window as a file, so the user can drop it into a chat, a
// folder or an editor.

#include "app/command_table.h"

#include <chrono>
#include <filesystem>
#include <string>

namespace lumacrest {

// How long a caller off the window's thread waits for the drag to begin; an answer after that is
// dropped and the drag counts as begun.
inline constexpr std::chrono::milliseconds kDragHandOverLimit{2000};

// Resolves the file again, decodes it for the preview (an undecodable file is dragged without
// one), and hands the drag to the window's thread. The drag goes on after this returns; success
// means only that it began.
Result<void> start_native_cover_drag(ShellServices& shell, const std::filesystem::path& file);

namespace commands {
// Only managed or built-in files, through the store's path guard.
CommandReply start_cover_native_drag(CommandScope& scope, std::string file_path);
}  // namespace commands

}  // namespace lumacrest
