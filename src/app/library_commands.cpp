/*
 * Exposes the store's personas, templates, logos and cover history to the page. Nearly every
 * command is a single store call whose result, value or failure, becomes the reply; importing a
 * template from bytes is the exception and takes two calls. No state is kept between commands, and
 * the arguments arrive already decoded by the command table.
 */
#include "app/library_commands.h"

namespace lumacrest::commands {

CommandReply list_personas(CommandScope& scope) { return reply_with(scope.store().list_personas()); }

// The bytes come from the page with the call, so no file is read and no path check is needed here,
// unlike the picker and drop imports.
CommandReply import_ad_hoc_image_bytes(CommandScope& scope, Bytes bytes) {
    return reply_with(scope.store().import_ad_hoc_image(bytes));
}

CommandReply set_default_persona(CommandScope& scope, std::string persona_id) {
    return reply_with(scope.store().set_default_persona(persona_id));
}

CommandReply delete_persona(CommandScope& scope, std::string persona_id) {
    return reply_with(scope.store().delete_persona(persona_id));
}

CommandReply load_template_library(CommandScope& scope) { return reply_with(scope.store().load_template_library()); }

CommandReply create_template_group(CommandScope& scope, std::string name) {
    return reply_with(scope.store().create_template_group(name));
}

CommandReply rename_template_group(CommandScope& scope, std::string group_id, std::string name) {
    return reply_with(scope.store().rename_template_group(group_id, name));
}

// The flag goes to the store unchanged; what happens to the group's templates is decided there,
// not here.
CommandReply delete_template_group(CommandScope& scope, std::string group_id, bool delete_templates) {
    return reply_with(scope.store().delete_template_group(group_id, delete_templates));
}

CommandReply import_custom_template_bytes(CommandScope& scope, std::string group_id, std::string title, Bytes bytes) {
    // Only failure matters from this call, as its value is dropped and the whole library is
    // replied instead. Should the reload below fail, the page gets an error although the template
    // was already added.
    TRY(scope.store().add_custom_template_from_bytes(group_id, title, bytes));
    return reply_with(scope.store().load_template_library());
}

CommandReply rename_template_item(CommandScope& scope, std::string template_id, std::string title) {
    return reply_with(scope.store().rename_template_item(template_id, title));
}

CommandReply move_template_item(CommandScope& scope, std::string template_id, std::string target_group_id) {
    return reply_with(scope.store().move_template_item(template_id, target_group_id));
}

CommandReply delete_template_item(CommandScope& scope, std::string template_id) {
    return reply_with(scope.store().delete_template_item(template_id));
}

CommandReply list_product_logos(CommandScope& scope) { return reply_with(scope.store().list_product_logos()); }

CommandReply import_product_logo_bytes(CommandScope& scope, std::string name, std::vector<std::string> keywords,
                                       Bytes bytes) {
    return reply_with(scope.store().add_product_logo_from_bytes(name, keywords, bytes));
}

// Calls the store without image bytes. Replacing the picture goes through the picker command,
// which passes them as an extra argument to the same store method.
CommandReply update_product_logo(CommandScope& scope, std::string logo_id, std::string name,
                                 std::vector<std::string> keywords) {
    return reply_with(scope.store().update_product_logo(logo_id, name, keywords));
}

CommandReply delete_product_logo(CommandScope& scope, std::string logo_id) {
    return reply_with(scope.store().delete_product_logo(logo_id));
}

CommandReply list_history_covers(CommandScope& scope, std::optional<std::string> aspect_ratio,
                                 std::optional<std::string> project_id, std::optional<std::string> search_query) {
    // Turns an optional string into an optional view without copying. The view points into this
    // command's own parameters, which live until it returns. An absent filter stays absent, but an
    // empty string becomes a present, empty view, so the two remain distinct for the store. The
    // return type has to be written out, because the two return statements have different types.
    const auto view = [](const std::optional<std::string>& text) -> std::optional<std::string_view> {
        if (!text) return std::nullopt;
        return *text;
    };
    return reply_with(scope.store().list_history_covers(view(aspect_ratio), view(project_id), view(search_query)));
}

// Takes the id of the history entry, not a file path, so the path guard plays no part here.
CommandReply delete_history_cover(CommandScope& scope, std::string history_id) {
    return reply_with(scope.store().delete_history_cover(history_id));
}

}  // namespace lumacrest::commands
