/*
 * Exports a stored cover to a place the user picks. Control runs from the window check through the
 * path guard and the dialog to the copy, and a failure or a cancel stops it at that point.
 */
#include "app/cover_export_dialog.h"

#include "app/window_dialogs.h"
#include "delivery/export_cover.h"

namespace lumacrest::commands {

namespace {

// The type is taken from the stored file, not from the suggested name, so the proposed extension
// and the filter agree with each other.
SaveDialogRequest save_request_for(const std::filesystem::path& source, std::string_view suggested_name) {
    const ExportFileType type = export_file_type(source);
    SaveDialogRequest request;
    request.proposed_name = proposed_export_name(suggested_name, type.extension);
    request.filter.name = std::string(type.filter_name);
    for (const std::string_view extension : type.filter_extensions) request.filter.extensions.emplace_back(extension);
    return request;
}

}  // namespace

CommandReply export_cover_dialog(CommandScope& scope, std::string src_path, std::string suggested_name) {
    ShellServices* shell = TRY(scope.window_host("app"));
    const auto source = TRY(scope.store().verify_managed_asset_path(src_path, scope.engine().builtin_root()));
    const PathDialogAnswer chosen = show_save_dialog(*shell, save_request_for(source, suggested_name));
    // Ready-made JSON text, not a string value.
    if (!chosen) return std::string("null");
    return reply_with(export_cover_to_destination(source, *chosen));
}

}  // namespace lumacrest::commands
