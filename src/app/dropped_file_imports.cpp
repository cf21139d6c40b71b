/*
 * Takes paths dropped on the window, checks each against the drop set in the published state,
 * reads the file and stores its bytes. All three commands go through the same check-then-read
 * helper, so no path text from the page reaches the file reader directly. Titles come from file
 * names, with a fixed fallback for each kind of import.
 */
#include "app/dropped_file_imports.h"

#include "delivery/picked_image_file.h"

#include <filesystem>

namespace lumacrest::commands {

namespace {

constexpr std::string_view kNoImageCardFilesMessage = "未检测到可导入的 PNG / JPG / WebP 图片文件";
constexpr std::string_view kNoTemplateFilesMessage = "未检测到可保存的 PNG / JPG / WebP 封面模板图片";
constexpr std::string_view kImageCardTitle = "本地参考图";
constexpr std::string_view kAdHocImageTitle = "拖入参考图";
constexpr std::string_view kTemplateTitle = "自定义封面模板";

// A dropped file as it is read: the path the drop check admits, and the file's bytes.
struct DroppedFile {
    // The path returned by the drop check, not the text the page sent; reading and naming both use
    // this one.
    std::filesystem::path path;
    Bytes bytes;
};

// The check has to stay ahead of the read, since a path outside the drop set must fail before its
// file is touched.
Result<DroppedFile> read_dropped_file(const TrustedDropSet& dropped, std::string_view path_text) {
    std::filesystem::path path = TRY(verify_os_dropped_image_path(dropped, path_text));
    Bytes bytes = TRY(read_picked_image_file(path));
    return DroppedFile{std::move(path), std::move(bytes)};
}

Result<std::vector<CanvasImageCard>> make_image_cards(CommandScope& scope, std::string_view project_id,
                                                      const std::vector<std::string>& paths,
                                                      std::optional<double> start_x, std::optional<double> start_y) {
    // An empty list is an error here, not an empty reply, so the page gets a message to show.
    if (paths.empty()) return fail(StudioError::validation(std::string(kNoImageCardFilesMessage)));
    std::vector<CanvasImageCard> cards;
    // The index sets the horizontal offset while the vertical start is shared, giving one row: a
    // start_x of 100 places three cards at 100, 412 and 724.
    for (std::size_t i = 0; i < paths.size(); ++i) {
        const DroppedFile file = TRY(read_dropped_file(scope.state().os_dropped_paths, paths[i]));
        // A coordinate the page did not give stays absent; the store then places the card itself.
        const std::optional<double> x =
            start_x ? std::optional(*start_x + kDroppedImageCardStep * static_cast<double>(i)) : std::nullopt;
        // If a later path fails, the cards gathered so far are not replied, although the store has
        // already created them.
        cards.push_back(TRY(scope.store().create_canvas_image_card_from_bytes(
            project_id, file_stem_or_default(file.path, kImageCardTitle), x, start_y, file.bytes)));
    }
    return cards;
}

Result<DroppedImageImportResult> import_ad_hoc_image(CommandScope& scope, std::string_view path_text) {
    const DroppedFile file = TRY(read_dropped_file(scope.state().os_dropped_paths, path_text));
    std::string stored = TRY(scope.store().import_ad_hoc_image(file.bytes));
    // The stored path is moved into the reply, while the title comes from the dropped file's name,
    // not from the stored copy.
    return DroppedImageImportResult{std::move(stored), file_stem_or_default(file.path, kAdHocImageTitle)};
}

Result<TemplateLibrarySnapshot> import_templates(CommandScope& scope, std::string_view group_id,
                                                 const std::vector<std::string>& paths) {
    if (paths.empty()) return fail(StudioError::validation(std::string(kNoTemplateFilesMessage)));
    // Files are read and stored one at a time, so only one file's bytes are held here at once.
    for (const std::string& path_text : paths) {
        const DroppedFile file = TRY(read_dropped_file(scope.state().os_dropped_paths, path_text));
        TRY(scope.store().add_custom_template_from_bytes(group_id, file_stem_or_default(file.path, kTemplateTitle),
                                                         file.bytes));
    }
    // Read once after the last file, so the reply covers the whole import.
    return scope.store().load_template_library();
}

}  // namespace

CommandReply create_canvas_image_cards_from_paths(CommandScope& scope, std::string project_id,
                                                  std::vector<std::string> paths, std::optional<double> start_x,
                                                  std::optional<double> start_y) {
    return reply_with(make_image_cards(scope, project_id, paths, start_x, start_y));
}

CommandReply import_dropped_ad_hoc_image_from_path(CommandScope& scope, std::string path) {
    return reply_with(import_ad_hoc_image(scope, path));
}

CommandReply import_dropped_templates_from_paths(CommandScope& scope, std::string group_id,
                                                 std::vector<std::string> paths) {
    return reply_with(import_templates(scope, group_id, paths));
}

}  // namespace lumacrest::commands
