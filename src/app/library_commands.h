#pragma once

// The portrait, template, logo, history and ad-hoc image commands that hand their arguments to
// one store operation unchanged and reply with its result.

#include "app/command_table.h"

#include <optional>
#include <string>
#include <vector>

namespace lumacrest::commands {

CommandReply list_personas(CommandScope& scope);
CommandReply import_ad_hoc_image_bytes(CommandScope& scope, Bytes bytes);
CommandReply set_default_persona(CommandScope& scope, std::string persona_id);
CommandReply delete_persona(CommandScope& scope, std::string persona_id);
CommandReply load_template_library(CommandScope& scope);
CommandReply create_template_group(CommandScope& scope, std::string name);
CommandReply rename_template_group(CommandScope& scope, std::string group_id, std::string name);
CommandReply delete_template_group(CommandScope& scope, std::string group_id, bool delete_templates);
// The library is read again after the insert for the reply.
CommandReply import_custom_template_bytes(CommandScope& scope, std::string group_id, std::string title, Bytes bytes);
CommandReply rename_template_item(CommandScope& scope, std::string template_id, std::string title);
CommandReply move_template_item(CommandScope& scope, std::string template_id, std::string target_group_id);
CommandReply delete_template_item(CommandScope& scope, std::string template_id);
CommandReply list_product_logos(CommandScope& scope);
CommandReply import_product_logo_bytes(CommandScope& scope, std::string name, std::vector<std::string> keywords,
                                       Bytes bytes);
// Name and keywords only: the image stays.
CommandReply update_product_logo(CommandScope& scope, std::string logo_id, std::string name,
                                 std::vector<std::string> keywords);
CommandReply delete_product_logo(CommandScope& scope, std::string logo_id);
CommandReply list_history_covers(CommandScope& scope, std::optional<std::string> aspect_ratio,
                                 std::optional<std::string> project_id, std::optional<std::string> search_query);
CommandReply delete_history_cover(CommandScope& scope, std::string history_id);

}  // namespace lumacrest::commands
