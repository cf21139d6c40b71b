/*
 * Starts a drag on the window's thread and waits a limited time to hear whether it began. The path
 * is resolved and the preview decoded on the calling thread, so the work item only has to start
 * the drag. Its answer comes back nested: the outer result tells whether a reply arrived, the
 * inner one whether the drag started.
 */
#include "app/cover_drag.h"

#include "app/window_hand_over.h"
#include "delivery/cover_pixels.h"
#include "util/files.h"

#include <memory>
#include <system_error>

namespace lumacrest {

namespace {

constexpr std::string_view kDragFailedPrefix = "系统原生文件拖拽失败：";
constexpr std::string_view kNoReplyText = "the window ended the drag hand-over without a reply";

using DragAnswer = std::expected<void, std::string>;

// A decoding error is dropped here on purpose, because the preview is optional and must not stop
// the drag.
std::optional<RgbaImage> preview_of(const std::filesystem::path& file) {
    auto pixels = read_cover_pixels(file);
    if (!pixels) return std::nullopt;
    return std::move(*pixels);
}

}  // namespace

Result<void> start_native_cover_drag(ShellServices& shell, const std::filesystem::path& file) {
    std::error_code ec;
    std::filesystem::path canonical = std::filesystem::canonical(file, ec);
    // The message uses the path as given, since the canonical one is empty after a failure.
    if (ec) return fail(StudioError::not_found("找不到待拖拽的封面文件：" + path_to_text(file)));
    // Owned by the work item: a caller that stopped waiting no longer holds anything it uses.
    auto preview = std::make_shared<std::optional<RgbaImage>>(preview_of(canonical));
    // The shell is captured by reference, so it must outlive the work item, which can still be
    // pending after a timeout.
    const auto answered = hand_over_to_window<DragAnswer>(
        shell,
        [&shell, canonical = std::move(canonical), preview](AnswerReply<DragAnswer> reply) {
            // Empties the shared image by moving from it, so this work item is meant to run once.
            reply(shell.start_file_drag(canonical, std::move(*preview)));
        },
        kDragHandOverLimit);
    if (answered) {
        if (!*answered) return fail(StudioError::storage(std::string(kDragFailedPrefix) + answered->error()));
        return {};
    }
    // No answer yet: the drag may still begin. A work item that ended without one did not.
    if (answered.error() == HandOverEnd::TimedOut) return {};
    return fail(StudioError::storage(std::string(kDragFailedPrefix) + std::string(kNoReplyText)));
}

namespace commands {
CommandReply start_cover_native_drag(CommandScope& scope, std::string file_path) {
    ShellServices* shell = TRY(scope.window_host("window"));
    const auto file = TRY(scope.store().verify_managed_asset_path(file_path, scope.engine().builtin_root()));
    return reply_with(start_native_cover_drag(*shell, file));
}
}  // namespace commands

}  // namespace lumacrest
