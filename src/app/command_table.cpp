/*
 * Holds the list of commands the page can call and finds a row by name. A call goes from
 * dispatch_command to find_command_row, which gives the row; its mode then decides the thread, its
 * state flag whether the call must wait for the studio's state to exist, and its run function
 * decodes the arguments and calls the body. The table is built on first use and not changed
 * afterwards, so threads may read it together without a lock. Adding a command takes a body
 * declared in one of the included headers and a row here.
 */
#include "app/command_table.h"

#include "app/api_key_clearing.h"
#include "app/bootstrap_studio.h"
#include "app/canvas_commands.h"
#include "app/card_deletions.h"
#include "app/cover_clipboard.h"
#include "app/cover_drag.h"
#include "app/cover_export_dialog.h"
#include "app/dialog_commands.h"
#include "app/dropped_file_imports.h"
#include "app/engine_commands.h"
#include "app/library_commands.h"
#include "app/window_fullscreen.h"

#include <algorithm>

namespace lumacrest {

namespace {

// A row with S runs to its end on the thread that dispatched it, the window's, so the window
// handles nothing else until the body returns. It suits work that is short or that must happen on
// that thread.
constexpr CommandMode S = CommandMode::Synchronous;
// A row with A is decoded and run on a detached worker thread. The rows that open a picker or
// export dialog, test the network, fetch credits or start and retry generation have it, since they
// may take long. Such a body is not on the window's thread, can overlap other commands and may
// finish after calls that were made later.
constexpr CommandMode A = CommandMode::Asynchronous;

using Settings = RecordArg<AppSettings>;
using Params = RecordArg<GeneratorCardParams>;
using Network = RecordArg<NetworkSettings>;
using Viewport = OptionalRecordArg<CanvasViewport>;
using Positions = RecordListArg<NodePositionPatch>;

// One row per command, in the order of registration.
std::vector<CommandRow> build_command_table() {
    namespace c = commands;
    // A row gives the name the page calls, the mode, whether the studio's state is needed, the
    // body and then one argument kind per parameter after the scope. The kinds stand in the order
    // of the body's parameters, because they are matched by position, while the page's JSON is
    // matched by key. For rename_project, projectId fills the first string and name the second,
    // whatever their order in the JSON. The keys are part of the contract with the page: a
    // misspelt required key refuses each call, and a misspelt optional one silently reads as no
    // value. With kTakesState a call is refused while the state is still null; the two kWindowOnly
    // rows can run before that.
    return {
        command_row("bootstrap_studio", S, kTakesState, &c::bootstrap_studio),
        command_row("save_kie_api_key", A, kTakesState, &c::save_kie_api_key, TextArg{"apiKey"}),
        command_row("clear_kie_api_key", S, kTakesState, &c::clear_kie_api_key),
        command_row("fetch_kie_credits", A, kTakesState, &c::fetch_kie_credits),
        command_row("save_app_settings", S, kTakesState, &c::save_app_settings, Settings{"settings"}),
        command_row("test_network_connectivity", A, kTakesState, &c::test_network_connectivity, Network{"network"}),
        command_row("list_projects", S, kTakesState, &c::list_projects),
        command_row("create_project", S, kTakesState, &c::create_project, TextArg{"name"}),
        command_row("rename_project", S, kTakesState, &c::rename_project, TextArg{"projectId"}, TextArg{"name"}),
        command_row("delete_project", S, kTakesState, &c::delete_project, TextArg{"projectId"}),
        command_row("load_project", S, kTakesState, &c::load_project, TextArg{"projectId"}),
        command_row("auto_arrange_project", S, kTakesState, &c::auto_arrange_project, TextArg{"projectId"}),
        command_row("save_canvas_layout", S, kTakesState, &c::save_canvas_layout, TextArg{"projectId"},
                    Viewport{"viewport"}, Positions{"positions"}),
        command_row("create_generator_card", S, kTakesState, &c::create_generator_card, TextArg{"projectId"},
                    TextArg{"workflowId"}, OptionalNumberArg{"posX"}, OptionalNumberArg{"posY"},
                    Params{"initialParams"}),
        command_row("update_generator_card", S, kTakesState, &c::update_generator_card, TextArg{"cardId"},
                    TextArg{"workflowId"}, Params{"params"}, FlagArg{"markRatiosCustomized"}),
        command_row("delete_generator_card", S, kTakesState, &c::delete_generator_card, TextArg{"cardId"}),
        command_row("delete_result_card", S, kTakesState, &c::delete_result_card, TextArg{"resultCardId"}),
        command_row("promote_result_card", S, kTakesState, &c::promote_result_card, TextArg{"resultCardId"}),
        command_row("create_canvas_image_card_from_bytes", S, kTakesState, &c::create_canvas_image_card_from_bytes,
                    TextArg{"projectId"}, TextArg{"title"}, OptionalNumberArg{"posX"}, OptionalNumberArg{"posY"},
                    BytesArg{"bytes"}),
        command_row("create_canvas_image_cards_from_paths", S, kTakesState, &c::create_canvas_image_cards_from_paths,
                    TextArg{"projectId"}, TextListArg{"paths"}, OptionalNumberArg{"startX"},
                    OptionalNumberArg{"startY"}),
        command_row("import_dropped_ad_hoc_image_from_path", S, kTakesState, &c::import_dropped_ad_hoc_image_from_path,
                    TextArg{"path"}),
        command_row("delete_canvas_image_card", S, kTakesState, &c::delete_canvas_image_card, TextArg{"imageCardId"}),
        command_row("promote_image_card", S, kTakesState, &c::promote_image_card, TextArg{"imageCardId"}),
        command_row("dispatch_generation_batch", A, kTakesState, &c::dispatch_generation_batch,
                    TextArg{"generatorCardId"}, TextArg{"workflowId"}, Params{"params"}),
        command_row("retry_result_card", A, kTakesState, &c::retry_result_card, TextArg{"resultCardId"}),
        command_row("list_personas", S, kTakesState, &c::list_personas),
        command_row("pick_and_add_persona_dialog", A, kTakesState, &c::pick_and_add_persona_dialog,
                    FlagArg{"makeDefault"}),
        command_row("pick_and_import_image_dialog", A, kTakesState, &c::pick_and_import_image_dialog),
        command_row("import_ad_hoc_image_bytes", S, kTakesState, &c::import_ad_hoc_image_bytes, BytesArg{"bytes"}),
        command_row("set_default_persona", S, kTakesState, &c::set_default_persona, TextArg{"personaId"}),
        command_row("delete_persona", S, kTakesState, &c::delete_persona, TextArg{"personaId"}),
        command_row("load_template_library", S, kTakesState, &c::load_template_library),
        command_row("create_template_group", S, kTakesState, &c::create_template_group, TextArg{"name"}),
        command_row("rename_template_group", S, kTakesState, &c::rename_template_group, TextArg{"groupId"},
                    TextArg{"name"}),
        command_row("delete_template_group", S, kTakesState, &c::delete_template_group, TextArg{"groupId"},
                    FlagArg{"deleteTemplates"}),
        command_row("pick_and_import_templates_dialog", A, kTakesState, &c::pick_and_import_templates_dialog,
                    TextArg{"groupId"}),
        command_row("import_custom_template_bytes", S, kTakesState, &c::import_custom_template_bytes,
                    TextArg{"groupId"}, TextArg{"title"}, BytesArg{"bytes"}),
        command_row("import_dropped_templates_from_paths", S, kTakesState, &c::import_dropped_templates_from_paths,
                    TextArg{"groupId"}, TextListArg{"paths"}),
        command_row("rename_template_item", S, kTakesState, &c::rename_template_item, TextArg{"templateId"},
                    TextArg{"title"}),
        command_row("move_template_item", S, kTakesState, &c::move_template_item, TextArg{"templateId"},
                    TextArg{"targetGroupId"}),
        command_row("delete_template_item", S, kTakesState, &c::delete_template_item, TextArg{"templateId"}),
        command_row("list_product_logos", S, kTakesState, &c::list_product_logos),
        command_row("pick_and_add_product_logo_dialog", A, kTakesState, &c::pick_and_add_product_logo_dialog,
                    OptionalTextArg{"name"}, OptionalTextListArg{"keywords"}),
        command_row("import_product_logo_bytes", S, kTakesState, &c::import_product_logo_bytes, TextArg{"name"},
                    TextListArg{"keywords"}, BytesArg{"bytes"}),
        command_row("update_product_logo", S, kTakesState, &c::update_product_logo, TextArg{"logoId"}, TextArg{"name"},
                    TextListArg{"keywords"}),
        command_row("pick_and_replace_product_logo_image_dialog", A, kTakesState,
                    &c::pick_and_replace_product_logo_image_dialog, TextArg{"logoId"}, TextArg{"name"},
                    TextListArg{"keywords"}),
        command_row("delete_product_logo", S, kTakesState, &c::delete_product_logo, TextArg{"logoId"}),
        command_row("list_history_covers", S, kTakesState, &c::list_history_covers, OptionalTextArg{"aspectRatio"},
                    OptionalTextArg{"projectId"}, OptionalTextArg{"searchQuery"}),
        command_row("delete_history_cover", S, kTakesState, &c::delete_history_cover, TextArg{"historyId"}),
        command_row("copy_cover_to_clipboard", S, kTakesState, &c::copy_cover_to_clipboard, TextArg{"filePath"}),
        command_row("export_cover_dialog", A, kTakesState, &c::export_cover_dialog, TextArg{"srcPath"},
                    TextArg{"suggestedName"}),
        command_row("pick_export_directory_dialog", A, kWindowOnly, &c::pick_export_directory_dialog),
        command_row("start_cover_native_drag", S, kTakesState, &c::start_cover_native_drag, TextArg{"filePath"}),
        command_row("set_window_fullscreen", S, kWindowOnly, &c::set_window_fullscreen, FlagArg{"fullscreen"}),
    };
}

}  // namespace

// The span refers to the static vector below, so it and pointers to its rows stay valid after the
// call. The dispatcher relies on this when it hands a row's pointer to a detached worker.
std::span<const CommandRow> command_table() {
    // Initialised once even if several threads arrive together, as the language guarantees for a
    // local static. Rows must not be added or removed later, since a reallocation would leave the
    // pointers already handed out dangling.
    static const std::vector<CommandRow> table = build_command_table();
    return table;
}

// Null means that no row has the name; the dispatcher turns that into a refusal, and command_mode
// into no value.
const CommandRow* find_command_row(std::string_view name) {
    const auto table = command_table();
    // A plain scan from the front that compares the whole name, case included. Were two rows to
    // share a name, the first would answer and the second could not be reached.
    const auto it = std::ranges::find(table, name, &CommandRow::name);
    // The span is a local copy, but the row lies in the static vector, so its address outlives
    // this function.
    return it == table.end() ? nullptr : &*it;
}

}  // namespace lumacrest
