#pragma once

// Deleting a project, a generator card or a result card, then taking up the network-interrupted
// jobs that lost their result card with it: their remote tasks are polled again in the background,
// so a cover already paid for still reaches the history gallery.

#include "app/command_table.h"

#include <string>

namespace lumacrest::commands {

CommandReply delete_project(CommandScope& scope, std::string project_id);
CommandReply delete_generator_card(CommandScope& scope, std::string card_id);
CommandReply delete_result_card(CommandScope& scope, std::string result_card_id);

}  // namespace lumacrest::commands
