/*
 * Checks the commands that pass a stored cover to the desktop, by clipboard or native drag, and
 * the one that switches full screen. A cover's path is resolved and checked first, then its pixels
 * are decoded, and the window does the rest. Window work must run on the window's thread: a call
 * made there acts at once, while a call from another thread hands the work over. The fake window
 * records what it was given and counts calls made off its thread, and the tests read both back.
 */
#include "window_fixture.h"

#include "app/cover_clipboard.h"
#include "app/cover_drag.h"
#include "delivery/image_pixels.h"
#include "support/image_fixtures.h"
#include "util/files.h"

#include <filesystem>

namespace lumacrest::test {
namespace {

namespace fs = std::filesystem;

const char* const kOutsideManaged = "安全边界拦截：仅允许访问应用受管图库目录内的图片资产";
// Not a path on disk: the commands map the /builtin prefix to the resource folder, which the drag
// test confirms by comparing the resolved file.
const char* const kBuiltinTemplate = "/builtin/templates/tpl_cutout_001.webp";

class CoverWindowCommands : public WindowTest {
protected:
    // A real, valid PNG, so that a refusal can only be due to where it lies.
    fs::path desktop_file() {
        const fs::path file = m_dir.path() / "desktop" / "mine.png";
        EXPECT_OK(make_directories(file.parent_path()));
        EXPECT_OK(write_file_bytes(file, make_png(20, 20)));
        return file;
    }

    // Decodes the template straight from the resource folder, which gives the expected pixels
    // without going through the command under test.
    RgbaImage builtin_pixels() {
        const auto bytes = read_file_bytes(source_resource_root() / "builtin" / "templates" / "tpl_cutout_001.webp");
        EXPECT_OK(bytes);
        auto decoded = decode_webp_rgba(*bytes);
        EXPECT_TRUE(decoded.has_value());
        return decoded.value_or(RgbaImage{});
    }
};

// ---- Clipboard ----

TEST_F(CoverWindowCommands, ACoverIsCopiedAsItsFullSizePixels) {
    const fs::path cover = managed_image("covers", "cover_1.png", make_png(1200, 1600));
    EXPECT_EQ(call_on_window_thread("copy_cover_to_clipboard", {{"filePath", cover.string()}}).outcome,
              (CommandOutcome{true, "null"}));
    EXPECT_EQ(call_on_window_thread("copy_cover_to_clipboard", {{"filePath", kBuiltinTemplate}}).outcome,
              (CommandOutcome{true, "null"}));
    const auto copied = window.clipboard();
    ASSERT_EQ(copied.size(), 2u);
    // PNG is lossless, so the copied pixels can be compared exactly with the generated pattern. A
    // scaled-down copy would already fail on the size.
    EXPECT_EQ(copied[0], (RgbaImage{1200, 1600, make_rgba_pixels(1200, 1600, Pattern::Gradient)}));
    EXPECT_EQ(copied[1], builtin_pixels());
    EXPECT_EQ(window.calls_off_the_window_thread(), 0u);
}

TEST_F(CoverWindowCommands, ACopyThatCannotBeMadeLeavesTheClipboardAlone) {
    const fs::path missing = root() / "covers" / "gone.png";
    // A PNG under a .jpg name. The decoder is chosen by extension, so the JPEG one meets the PNG's
    // first bytes, 0x89 0x50, and reports them.
    const fs::path misnamed = managed_image("covers", "misnamed.jpg", make_png(20, 20));
    // A folder named like an image passes the path check and fails only when it is read.
    const fs::path folder = root() / "covers" / "folder.png";
    fs::create_directory(folder);
    const fs::path cover = managed_image("covers", "cover.png", make_png(20, 20));
    struct Case {
        const char* name;
        std::string path;
        std::function<void()> prepare;
        CommandOutcome outcome;
    };
    // The order matters, because what a row prepares stays in force for the rows after it.
    // Headless has to come last, since it takes the window away for good. Its message is about
    // access to the clipboard, not about a missing argument: this command treats having no window
    // as a storage failure.
    const Case cases[] = {
        {"Blank", "  ", nullptr, failed_with("VALIDATION_ERROR", "图片路径不能为空")},
        {"OutsideTheManagedFolders", desktop_file().string(), nullptr,
         failed_with("VALIDATION_ERROR", kOutsideManaged)},
        {"Missing", missing.string(), nullptr, failed_with("NOT_FOUND", "找不到本地图片文件：" + missing.string())},
        {"BytesThatDoNotMatchTheExtension", misnamed.string(), nullptr,
         failed_with("STORAGE_ERROR", "本地存储读写异常：解码封面图像失败：Not a JPEG file: starts with 0x89 0x50")},
        {"AFolder", folder.string(), nullptr,
         failed_with("STORAGE_ERROR", "本地存储读写异常：解码封面图像失败：Is a directory")},
        {"ClipboardWillNotOpen", cover.string(),
         [&] {
             // Opening the clipboard and writing to it are separate steps with separate messages,
             // so each is made to fail once.
             window.clipboard_failure = ClipboardFailure{ClipboardFailure::Step::Open, "no display"};
         },
         failed_with("STORAGE_ERROR", "本地存储读写异常：访问系统剪贴板失败：no display")},
        {"ClipboardRefusesTheImage", cover.string(),
         [&] {
             window.clipboard_failure = ClipboardFailure{ClipboardFailure::Step::Write, "image too large"};
         },
         failed_with("STORAGE_ERROR", "本地存储读写异常：写入系统剪贴板失败：image too large")},
        {"Headless", cover.string(), [&] { shell = nullptr; },
         failed_with("STORAGE_ERROR", "本地存储读写异常：访问系统剪贴板失败：the studio has no window")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Rows without preparation hold an empty std::function, and calling one of those would
        // throw.
        if (c.prepare) c.prepare();
        EXPECT_EQ(call_on_window_thread("copy_cover_to_clipboard", {{"filePath", c.path}}).outcome, c.outcome);
        EXPECT_TRUE(window.clipboard().empty());
    }
}

TEST_F(CoverWindowCommands, AFileRemovedAfterTheCheckIsNamedInTheFailure) {
    const fs::path removed = root() / "covers" / "removed.png";
    // Calls the function beneath the command and so skips the command's path check, as if the file
    // had vanished in between. The message differs from the command's own, which shows which of
    // the two checks failed.
    EXPECT_EQ(copy_cover_to_system_clipboard(&window, removed),
              Result<void>(fail(StudioError::not_found("本地封面原图不存在：" + removed.string()))));
    EXPECT_TRUE(window.clipboard().empty());
}

// ---- Drag-out ----

TEST_F(CoverWindowCommands, ADragBeginsOnTheWindowsThreadWithTheFileAndItsPreview) {
    const fs::path cover = managed_image("covers", "cover.jpg", make_jpeg(64, 48));
    // The drag must carry the real file: the link is resolved, so the first two drags recorded
    // below name the same canonical path.
    fs::create_symlink(cover, root() / "covers" / "link.jpg");
    // Run where the shell runs it, and from another thread, which hands it over.
    EXPECT_EQ(call_on_window_thread("start_cover_native_drag", {{"filePath", cover.string()}}).outcome,
              (CommandOutcome{true, "null"}));
    EXPECT_EQ(call("start_cover_native_drag", {{"filePath", (root() / "covers" / "link.jpg").string()}}).outcome,
              (CommandOutcome{true, "null"}));
    EXPECT_EQ(call_on_window_thread("start_cover_native_drag", {{"filePath", kBuiltinTemplate}}).outcome,
              (CommandOutcome{true, "null"}));
    const auto drags = window.drags();
    ASSERT_EQ(drags.size(), 3u);
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(drags[i].file, fs::canonical(cover));
        ASSERT_TRUE(drags[i].preview.has_value());
        // Only the size is compared, because JPEG is lossy and its decoded pixels need not equal
        // the generated ones. The built-in template below is compared in full, as both sides
        // decode the same file.
        EXPECT_EQ(drags[i].preview->width, 64u);
        EXPECT_EQ(drags[i].preview->height, 48u);
    }
    EXPECT_EQ(drags[2].file, fs::canonical(source_resource_root() / "builtin" / "templates" / "tpl_cutout_001.webp"));
    EXPECT_EQ(drags[2].preview, builtin_pixels());
    // Also covers the drag that was started from the test's own thread: it counts as correct only
    // if the window's thread carried it out.
    EXPECT_EQ(window.calls_off_the_window_thread(), 0u);
}

TEST_F(CoverWindowCommands, AFileThatDoesNotDecodeIsDraggedWithoutAPreview) {
    // Sixty-four letters are no PNG. The preview is a mere extra for a drag, so failing to decode
    // is accepted here, while the clipboard command, which needs the pixels, reports it.
    const fs::path broken = managed_image("covers", "broken.png", Bytes(64, 'x'));
    EXPECT_EQ(call_on_window_thread("start_cover_native_drag", {{"filePath", broken.string()}}).outcome,
              (CommandOutcome{true, "null"}));
    ASSERT_EQ(window.drags().size(), 1u);
    EXPECT_EQ(window.drags()[0].preview, std::nullopt);
}

TEST_F(CoverWindowCommands, ADragThatCannotBeginSaysWhy) {
    const fs::path cover = managed_image("covers", "cover.png", make_png(20, 20));
    const fs::path missing = root() / "covers" / "gone.png";
    struct Case {
        const char* name;
        std::string path;
        std::function<void()> prepare;
        CommandOutcome outcome;
        // The running total after the row, not the number of drags it started. A drag the platform
        // refuses has still reached the window and is recorded, so the count goes to 1 and stays
        // there for Headless.
        std::size_t drags;
    };
    // Without a window this command is refused for a missing argument, unlike the clipboard
    // command, which reports a storage failure. As above, Headless comes last because the shell is
    // not put back.
    const Case cases[] = {
        {"OutsideTheManagedFolders", desktop_file().string(), nullptr, failed_with("VALIDATION_ERROR", kOutsideManaged),
         0},
        {"Missing", missing.string(), nullptr, failed_with("NOT_FOUND", "找不到本地图片文件：" + missing.string()), 0},
        {"RefusedByThePlatform", cover.string(), [&] { window.drag_failure = "no pointer grab"; },
         failed_with("STORAGE_ERROR", "本地存储读写异常：系统原生文件拖拽失败：no pointer grab"), 1},
        {"Headless", cover.string(), [&] { shell = nullptr; },
         refused("invalid args `window` for command `start_cover_native_drag`: the studio's window is not available"),
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.prepare) c.prepare();
        EXPECT_EQ(call_on_window_thread("start_cover_native_drag", {{"filePath", c.path}}).outcome, c.outcome);
        EXPECT_EQ(window.drags().size(), c.drags);
    }
    // The function below the command has its own check for a missing file, with its own wording.
    // It takes the window directly, so it still works although the shell is now null.
    EXPECT_EQ(start_native_cover_drag(window, missing),
              Result<void>(fail(StudioError::not_found("找不到待拖拽的封面文件：" + missing.string()))));
}

TEST_F(CoverWindowCommands, AHandOverFromAnotherThreadWaitsTwoSecondsAtMostAndNeverCountsAMissingReply) {
    const fs::path cover = managed_image("covers", "cover.png", make_png(20, 20));
    // A drag that takes longer to begin than the wait: the call has already replied when it does.
    window.drag_time = kDragHandOverLimit + std::chrono::milliseconds(1500);
    // The drag needs 1500 ms more than the hand-over limit, so the caller gives up waiting. That
    // counts as success, since the work is still queued and may well begin.
    EXPECT_EQ(call("start_cover_native_drag", {{"filePath", cover.string()}}).outcome, (CommandOutcome{true, "null"}));
    // Relies on the 1500 ms margin: the call has returned but the window has not yet recorded the
    // drag.
    EXPECT_TRUE(window.drags().empty());
    // Waits for the window's queue to run empty, after which the late drag must have been
    // recorded.
    window.drain();
    EXPECT_EQ(window.drags().size(), 1u);

    // A loop that drops the work unrun: the hand-over ended without a reply, which is no drag.
    window.drag_time = std::chrono::milliseconds(0);
    window.drop_tasks = true;
    // Unlike the timeout, dropped work can no longer begin, so it is reported as a failure and the
    // count below stays at 1.
    EXPECT_EQ(
        call("start_cover_native_drag", {{"filePath", cover.string()}}).outcome,
        failed_with("STORAGE_ERROR",
                    "本地存储读写异常：系统原生文件拖拽失败：the window ended the drag hand-over without a reply"));
    EXPECT_EQ(window.drags().size(), 1u);
}

// ---- Full screen ----

TEST_F(CoverWindowCommands, FullScreenRequestsReachTheWindowInOrder) {
    // The second true changes nothing on screen, yet it must still reach the window: requests are
    // passed on one by one, not merged or compared with the current state.
    for (const bool fullscreen : {true, true, false})
        EXPECT_EQ(call_on_window_thread("set_window_fullscreen", {{"fullscreen", fullscreen}}).outcome,
                  (CommandOutcome{true, "null"}));
    EXPECT_EQ(window.fullscreen_requests(), (std::vector<bool>{true, true, false}));
    // From another thread the request is queued for the window's thread.
    EXPECT_EQ(call("set_window_fullscreen", {{"fullscreen", true}}).outcome, (CommandOutcome{true, "null"}));
    // The reply means only that the request was queued, so the queue has to run empty before the
    // recorded list can be read.
    window.drain();
    EXPECT_EQ(window.fullscreen_requests(), (std::vector<bool>{true, true, false, true}));
    EXPECT_EQ(window.calls_off_the_window_thread(), 0u);

    shell = nullptr;
    EXPECT_EQ(
        call("set_window_fullscreen", {{"fullscreen", false}}).outcome,
        refused("invalid args `window` for command `set_window_fullscreen`: the studio's window is not available"));
}

}  // namespace
}  // namespace lumacrest::test
