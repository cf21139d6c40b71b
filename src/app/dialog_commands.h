#pragma once

// The commands that open a native file dialog for the page and take what the user picks into the
// library, or hand it back. Each runs on a worker that waits for the dialog without a time limit;
// a cancel replies null and changes nothing. An entry that is not a local file counts as a cancel
// in the one-file and folder pickers and is skipped in the several-files pickers. Picked files are
// looked at before they are read; the several-files pickers store them one by one, and the first
// failure ends the command with what was stored before it kept.

#include "app/command_table.h"

#include <optional>
#include <string>
#include <vector>

namespace lumacrest::commands {

CommandReply pick_and_add_persona_dialog(CommandScope& scope, bool make_default);
CommandReply pick_and_import_image_dialog(CommandScope& scope);
CommandReply pick_and_import_templates_dialog(CommandScope& scope, std::string group_id);
// The name and keywords given belong to the first entry the dialog answers; later files are
// named by their file names.
CommandReply pick_and_add_product_logo_dialog(CommandScope& scope, std::optional<std::string> name,
                                              std::optional<std::vector<std::string>> keywords);
CommandReply pick_and_replace_product_logo_image_dialog(CommandScope& scope, std::string logo_id, std::string name,
                                                        std::vector<std::string> keywords);
// Stores nothing: the page puts the folder into the settings.
CommandReply pick_export_directory_dialog(CommandScope& scope);

}  // namespace lumacrest::commands
