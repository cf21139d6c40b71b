#pragma once

// The portrait, template, logo, history and ad-hoc image commands that hand their arguments to
// one store operation unchanged and reply with its result.

#include "app/command_table.h"

#include <string>

namespace lumacrest::commands {

CommandReply list_personas(CommandScope& scope);
CommandReply import_ad_hoc_image_bytes(CommandScope& scope, Bytes bytes);
CommandReply set_default_persona(CommandScope& scope, std::string persona_id);
CommandReply delete_persona(CommandScope& scope, std::string persona_id);
CommandReply load_template_library(CommandScope& scope);
CommandReply create_template_group(CommandScope& scope, std::string name);
CommandReply delete_template_group(CommandScope& scope, std::string group_id, bool delete_templates);
CommandReply delete_template_item(CommandScope& scope, std::string template_id);
CommandReply list_product_logos(CommandScope& scope);
CommandReply delete_product_logo(CommandScope& scope, std::string logo_id);
CommandReply delete_history_cover(CommandScope& scope, std::string history_id);

}  // namespace lumacrest::commands
