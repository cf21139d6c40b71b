/*
 * Compares the registered command table with a hand-written copy of it: names, order, synchronous
 * or asynchronous mode, and argument lists. Each row's arguments are flattened into one line of
 * text, so a changed key, kind or order shows as a readable difference. Further tests check which
 * commands need the shared state and that lookup by name is exact. Adding, moving or changing a
 * command means changing the expected table here too.
 */
#include "app/command_table.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace lumacrest::test {
namespace {

// One row of the expected table. The views point at string literals, which live as long as the
// program, so nothing needs to be copied.
struct ExpectedRow {
    std::string_view name;
    char mode;  // 'S' or 'A'
    // The whole argument list in the form that arguments_text builds, or empty for a command
    // without arguments. Optional values are marked in the kind, as in "optional number".
    std::string_view arguments;
};

// The page's command surface, in the order of registration.
const ExpectedRow kTable[] = {
    {"bootstrap_studio", 'S', ""},
    {"save_kie_api_key", 'A', R"("apiKey": string)"},
    {"clear_kie_api_key", 'S', ""},
    {"fetch_kie_credits", 'A', ""},
    {"save_app_settings", 'S', R"("settings": AppSettings)"},
    {"test_network_connectivity", 'A', R"("network": NetworkSettings)"},
    {"list_projects", 'S', ""},
    {"create_project", 'S', R"("name": string)"},
    {"rename_project", 'S', R"("projectId": string, "name": string)"},
    {"delete_project", 'S', R"("projectId": string)"},
    {"load_project", 'S', R"("projectId": string)"},
    {"auto_arrange_project", 'S', R"("projectId": string)"},
    {"save_canvas_layout", 'S',
     R"("projectId": string, "viewport": optional CanvasViewport, "positions": list of NodePositionPatch)"},
    {"create_generator_card", 'S',
     R"("projectId": string, "workflowId": string, "posX": optional number, "posY": optional number, "initialParams": GeneratorCardParams)"},
    {"update_generator_card", 'S',
     R"("cardId": string, "workflowId": string, "params": GeneratorCardParams, "markRatiosCustomized": boolean)"},
    {"delete_generator_card", 'S', R"("cardId": string)"},
    {"delete_result_card", 'S', R"("resultCardId": string)"},
    {"promote_result_card", 'S', R"("resultCardId": string)"},
    {"create_canvas_image_card_from_bytes", 'S',
     R"("projectId": string, "title": string, "posX": optional number, "posY": optional number, "bytes": byte array)"},
    {"create_canvas_image_cards_from_paths", 'S',
     R"("projectId": string, "paths": string list, "startX": optional number, "startY": optional number)"},
    {"import_dropped_ad_hoc_image_from_path", 'S', R"("path": string)"},
    {"delete_canvas_image_card", 'S', R"("imageCardId": string)"},
    {"promote_image_card", 'S', R"("imageCardId": string)"},
    {"dispatch_generation_batch", 'A',
     R"("generatorCardId": string, "workflowId": string, "params": GeneratorCardParams)"},
    {"retry_result_card", 'A', R"("resultCardId": string)"},
    {"list_personas", 'S', ""},
    {"pick_and_add_persona_dialog", 'A', R"("makeDefault": boolean)"},
    {"pick_and_import_image_dialog", 'A', ""},
    {"import_ad_hoc_image_bytes", 'S', R"("bytes": byte array)"},
    {"set_default_persona", 'S', R"("personaId": string)"},
    {"delete_persona", 'S', R"("personaId": string)"},
    {"load_template_library", 'S', ""},
    {"create_template_group", 'S', R"("name": string)"},
    {"rename_template_group", 'S', R"("groupId": string, "name": string)"},
    {"delete_template_group", 'S', R"("groupId": string, "deleteTemplates": boolean)"},
    {"pick_and_import_templates_dialog", 'A', R"("groupId": string)"},
    {"import_custom_template_bytes", 'S', R"("groupId": string, "title": string, "bytes": byte array)"},
    {"import_dropped_templates_from_paths", 'S', R"("groupId": string, "paths": string list)"},
    {"rename_template_item", 'S', R"("templateId": string, "title": string)"},
    {"move_template_item", 'S', R"("templateId": string, "targetGroupId": string)"},
    {"delete_template_item", 'S', R"("templateId": string)"},
    {"list_product_logos", 'S', ""},
    {"pick_and_add_product_logo_dialog", 'A', R"("name": optional string, "keywords": optional string list)"},
    {"import_product_logo_bytes", 'S', R"("name": string, "keywords": string list, "bytes": byte array)"},
    {"update_product_logo", 'S', R"("logoId": string, "name": string, "keywords": string list)"},
    {"pick_and_replace_product_logo_image_dialog", 'A', R"("logoId": string, "name": string, "keywords": string list)"},
    {"delete_product_logo", 'S', R"("logoId": string)"},
    {"list_history_covers", 'S',
     R"("aspectRatio": optional string, "projectId": optional string, "searchQuery": optional string)"},
    {"delete_history_cover", 'S', R"("historyId": string)"},
    {"copy_cover_to_clipboard", 'S', R"("filePath": string)"},
    {"export_cover_dialog", 'A', R"("srcPath": string, "suggestedName": string)"},
    {"pick_export_directory_dialog", 'A', ""},
    {"start_cover_native_drag", 'S', R"("filePath": string)"},
    {"set_window_fullscreen", 'S', R"("fullscreen": boolean)"},
};

// Joins the arguments in table order. For rename_project the first pass gives "projectId": string
// and the second adds a comma and "name": string. The separator goes in only when text is already
// there, so one argument has no comma and none gives an empty string.
std::string arguments_text(const CommandRow& row) {
    std::string text;
    for (const auto& argument : row.arguments) {
        if (!text.empty()) text += ", ";
        text += "\"" + std::string(argument.key) + "\": " + argument.kind;
    }
    return text;
}

TEST(CommandTable, HoldsEveryCommandInOrderWithItsModeAndArguments) {
    const auto table = command_table();
    // Must stop the test on a mismatch: the loop runs to the size of the registered table and uses
    // the same index in kTable, so a longer table would read past its end.
    ASSERT_EQ(table.size(), std::size(kTable));
    std::size_t asynchronous = 0;
    for (std::size_t i = 0; i < table.size(); ++i) {
        // Rows are paired by position, not by name, so one command inserted in the middle makes
        // the rows after it fail too. The trace names the expected row of each failure.
        const auto& expected = kTable[i];
        SCOPED_TRACE(expected.name);
        EXPECT_EQ(table[i].name, expected.name);
        // Anything but 'A' is taken as synchronous, so a mistyped letter in the expected table
        // would be read as 'S'.
        EXPECT_EQ(table[i].mode, expected.mode == 'A' ? CommandMode::Asynchronous : CommandMode::Synchronous);
        EXPECT_EQ(arguments_text(table[i]), expected.arguments);
        if (table[i].mode == CommandMode::Asynchronous) ++asynchronous;
    }
    // A second check on the modes, independent of the letters. Turning a command asynchronous in
    // both tables still fails here until this number is changed.
    EXPECT_EQ(asynchronous, 12u);

    // command_names() has to list the same names in the same order, so it is compared with the
    // whole sequence and not as a set.
    std::vector<std::string_view> names;
    for (const auto& row : kTable) names.push_back(row.name);
    EXPECT_EQ(command_names(), names);
}

TEST(CommandTable, OnlyTheWindowCommandsGoWithoutTheState) {
    for (const auto& row : command_table()) {
        // Two exceptions only. Other commands that use the window, such as export_cover_dialog and
        // start_cover_native_drag, still take the state, and so they are refused when it is not
        // available.
        const bool window_only = row.name == "pick_export_directory_dialog" || row.name == "set_window_fullscreen";
        EXPECT_EQ(row.takes_state, !window_only) << row.name;
    }
}

// Two exact names, one of each mode, show that the lookup works at all. Without them, a lookup
// that found nothing would pass the near misses below.
TEST(CommandTable, NamesMatchExactly) {
    EXPECT_EQ(command_mode("load_project"), CommandMode::Synchronous);
    EXPECT_EQ(command_mode("retry_result_card"), CommandMode::Asynchronous);
    // Covers a missing or extra letter, other case, blanks on either side, a mere prefix, the
    // empty name and a name of quite another form. Trimming, case folding or prefix matching would
    // each let one of them through.
    for (const std::string_view near_miss : {"list_project", "Load_Project", "LOAD_PROJECT", " load_project",
                                             "load_project ", "load_projects", "load", "", "plugin:event|listen"}) {
        EXPECT_EQ(command_mode(near_miss), std::nullopt) << near_miss;
        // Both lookups are asked, so that they agree: no mode from one and a null row from the
        // other.
        EXPECT_EQ(find_command_row(near_miss), nullptr) << near_miss;
    }
}

}  // namespace
}  // namespace lumacrest::test
