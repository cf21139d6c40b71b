/*
 * Turns a stored cover into clipboard pixels and words each failure as an error. The command
 * checks the path, the file is decoded, and only then is the window looked for, so an unreadable
 * file is reported as such even without a window.
 */
#include "app/cover_clipboard.h"

#include "delivery/cover_pixels.h"

namespace lumacrest {

namespace {

constexpr std::string_view kOpenFailedPrefix = "访问系统剪贴板失败：";
constexpr std::string_view kWriteFailedPrefix = "写入系统剪贴板失败：";
constexpr std::string_view kNoWindowText = "the studio has no window";

StudioError clipboard_error(const ClipboardFailure& failure) {
    const std::string_view prefix =
        failure.step == ClipboardFailure::Step::Open ? kOpenFailedPrefix : kWriteFailedPrefix;
    return StudioError::storage(std::string(prefix) + failure.text);
}

}  // namespace

Result<void> copy_cover_to_system_clipboard(ShellServices* shell, const std::filesystem::path& file) {
    RgbaImage image = TRY(read_cover_pixels(file));
    // The command passes the shell on unchecked instead of calling window_host, so a missing
    // window ends here as a storage error, not as a refused call.
    if (!shell) return fail(StudioError::storage(std::string(kOpenFailedPrefix) + std::string(kNoWindowText)));
    const auto copied = shell->copy_image(std::move(image));
    if (!copied) return fail(clipboard_error(copied.error()));
    return {};
}

namespace commands {
CommandReply copy_cover_to_clipboard(CommandScope& scope, std::string file_path) {
    const auto file = TRY(scope.store().verify_managed_asset_path(file_path, scope.engine().builtin_root()));
    return reply_with(copy_cover_to_system_clipboard(scope.shell(), file));
}
}  // namespace commands

}  // namespace lumacrest
