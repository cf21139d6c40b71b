/*
 * Each function here is the body that a row of the command table runs once its arguments are
 * decoded. It reaches the store through the scope, makes one call and lets reply_with turn the
 * result into the answer: a record, list or text as JSON, null where the operation yields nothing,
 * or the store's error. No id, name or size is checked here, so a call is refused either by the
 * decoding before or by the store after.
 */
#include "app/canvas_commands.h"

namespace lumacrest::commands {

CommandReply save_app_settings(CommandScope& scope, AppSettings settings) {
    return reply_with(scope.store().save_settings(settings));
}

CommandReply list_projects(CommandScope& scope) { return reply_with(scope.store().list_projects()); }

CommandReply create_project(CommandScope& scope, std::string name) {
    return reply_with(scope.store().create_project(name));
}

CommandReply rename_project(CommandScope& scope, std::string project_id, std::string name) {
    return reply_with(scope.store().rename_project(project_id, name));
}

CommandReply load_project(CommandScope& scope, std::string project_id) {
    return reply_with(scope.store().load_project(project_id));
}

CommandReply auto_arrange_project(CommandScope& scope, std::string project_id) {
    return reply_with(scope.store().auto_arrange_project(project_id));
}

// A viewport left out or sent as null arrives as nullopt, whereas positions must be present, if
// only as an empty list. Both go to the store in one call.
CommandReply save_canvas_layout(CommandScope& scope, std::string project_id, std::optional<CanvasViewport> viewport,
                                std::vector<NodePositionPatch> positions) {
    return reply_with(scope.store().save_canvas_layout(project_id, viewport, positions));
}

// Either coordinate may be missing without the other; it is then passed on as nullopt rather than
// 0, so the store can tell it from a position at 0.
CommandReply create_generator_card(CommandScope& scope, std::string project_id, std::string workflow_id,
                                   std::optional<double> pos_x, std::optional<double> pos_y,
                                   GeneratorCardParams initial_params) {
    // A card the page creates has no source card.
    return reply_with(scope.store().create_generator_card({.project_id = std::move(project_id),
                                                           .workflow_id = std::move(workflow_id),
                                                           .x = pos_x,
                                                           .y = pos_y,
                                                           .params = std::move(initial_params),
                                                           .source_card_id = std::nullopt}));
}

CommandReply update_generator_card(CommandScope& scope, std::string card_id, std::string workflow_id,
                                   GeneratorCardParams params, bool mark_ratios_customized) {
    return reply_with(scope.store().update_generator_card(card_id, workflow_id, params, mark_ratios_customized));
}

CommandReply promote_result_card(CommandScope& scope, std::string result_card_id) {
    return reply_with(scope.store().promote_result_to_generator(result_card_id));
}

// The bytes are those the page posted or, when the call has no body, those of the JSON array under
// the argument's key.
CommandReply create_canvas_image_card_from_bytes(CommandScope& scope, std::string project_id, std::string title,
                                                 std::optional<double> pos_x, std::optional<double> pos_y,
                                                 Bytes bytes) {
    return reply_with(scope.store().create_canvas_image_card_from_bytes(project_id, title, pos_x, pos_y, bytes));
}

CommandReply delete_canvas_image_card(CommandScope& scope, std::string image_card_id) {
    return reply_with(scope.store().delete_canvas_image_card(image_card_id));
}

CommandReply promote_image_card(CommandScope& scope, std::string image_card_id) {
    return reply_with(scope.store().promote_image_card_to_generator(image_card_id));
}

}  // namespace lumacrest::commands
