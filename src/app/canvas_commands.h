/*
 * Declares command bodies that the command table points to, each taking the scope first and then
 * its decoded arguments by value, so a body owns them while it runs. The types follow the argument
 * kinds of the rows: a TextArg gives a string, an OptionalNumberArg an optional double, a record
 * kind the record itself.
 */
#pragma once

// The settings, project, layout and card commands that hand their arguments to one store
// operation unchanged and reply with its result.

#include "app/command_table.h"

#include <optional>
#include <string>
#include <vector>

namespace lumacrest::commands {

CommandReply save_app_settings(CommandScope& scope, AppSettings settings);
CommandReply list_projects(CommandScope& scope);
CommandReply create_project(CommandScope& scope, std::string name);
// Both arguments are strings, so swapping them here or in the table's row would still compile and
// would only show at run time.
CommandReply rename_project(CommandScope& scope, std::string project_id, std::string name);
CommandReply load_project(CommandScope& scope, std::string project_id);
CommandReply auto_arrange_project(CommandScope& scope, std::string project_id);
CommandReply save_canvas_layout(CommandScope& scope, std::string project_id, std::optional<CanvasViewport> viewport,
                                std::vector<NodePositionPatch> positions);
CommandReply create_generator_card(CommandScope& scope, std::string project_id, std::string workflow_id,
                                   std::optional<double> pos_x, std::optional<double> pos_y,
                                   GeneratorCardParams initial_params);
// The flag is required: a call that leaves it out is refused before this runs.
CommandReply update_generator_card(CommandScope& scope, std::string card_id, std::string workflow_id,
                                   GeneratorCardParams params, bool mark_ratios_customized);
CommandReply promote_result_card(CommandScope& scope, std::string result_card_id);
CommandReply create_canvas_image_card_from_bytes(CommandScope& scope, std::string project_id, std::string title,
                                                 std::optional<double> pos_x, std::optional<double> pos_y, Bytes bytes);
CommandReply delete_canvas_image_card(CommandScope& scope, std::string image_card_id);
CommandReply promote_image_card(CommandScope& scope, std::string image_card_id);

}  // namespace lumacrest::commands
