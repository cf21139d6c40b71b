#include "app/library_commands.h"

namespace lumacrest::commands {

CommandReply list_personas(CommandScope& scope) { return reply_with(scope.store().list_personas()); }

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

CommandReply delete_template_group(CommandScope& scope, std::string group_id, bool delete_templates) {
    return reply_with(scope.store().delete_template_group(group_id, delete_templates));
}

CommandReply delete_template_item(CommandScope& scope, std::string template_id) {
    return reply_with(scope.store().delete_template_item(template_id));
}

CommandReply list_product_logos(CommandScope& scope) { return reply_with(scope.store().list_product_logos()); }

CommandReply delete_product_logo(CommandScope& scope, std::string logo_id) {
    return reply_with(scope.store().delete_product_logo(logo_id));
}

CommandReply delete_history_cover(CommandScope& scope, std::string history_id) {
    return reply_with(scope.store().delete_history_cover(history_id));
}

}  // namespace lumacrest::commands
