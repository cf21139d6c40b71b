#pragma once

// The save-as of a stored cover: the save dialog, then the copy to the chosen file.

#include "app/command_table.h"

#include <string>

namespace lumacrest::commands {

// Only managed or built-in files, through the store's path guard, before any dialog opens. The
// dialog proposes the page's name with the stored file's own extension and filters by that type;
// it asks before replacing a file. A cancel replies null and writes nothing.
CommandReply export_cover_dialog(CommandScope& scope, std::string src_path, std::string suggested_name);

}  // namespace lumacrest::commands
