/*
 * Runs the export command against a scripted window and checks the whole way from the proposed
 * file name to the written copy. The source path is checked first, then the save dialog is shown
 * on the window's thread while the command waits on a worker, and then the chosen file gets a copy
 * of the cover. Cancelling gives null and writes nothing. A refused source must never reach the
 * dialog, and a failed write must leave the cover as it was.
 */
#include "window_fixture.h"

#include "support/image_fixtures.h"
#include "util/files.h"

#include <filesystem>

namespace lumacrest::test {
namespace {

namespace fs = std::filesystem;

class CoverExportDialog : public WindowTest {
protected:
    // The folder is only named here and not created. Tests can thus tell from its absence that
    // nothing was exported, and from its presence that missing parents were made.
    fs::path exports() const { return m_dir.path() / "exports"; }

    CallAnswer export_cover(const std::string& src_path, const std::string& suggested_name) {
        return call("export_cover_dialog", {{"srcPath", src_path}, {"suggestedName", suggested_name}});
    }
};

// The extension comes from the stored file, not from the page's suggestion: "标题_3x4_000001.png"
// for a stored JPEG is proposed with ".jpg", and the dialog's filter follows it.
TEST_F(CoverExportDialog, TheDialogProposesThePagesNameWithTheStoredFilesOwnType) {
    struct Case {
        std::string src_path;
        std::string suggested;
        SaveDialogRequest request;
    };
    // In the last row each slash and the line break becomes an underscore, so "../a/b\n.png" turns
    // into ".._a_b_.png". The leading dots may stay, because without a separator they no longer
    // name a folder.
    const Case cases[] = {
        {managed_image("covers", "c.png", make_png(20, 20)).string(),
         "标题_3x4_000001.png",
         {"标题_3x4_000001.png", {"PNG 高清封面", {"png"}}}},
        {managed_image("covers", "c.jpg", make_jpeg(20, 20)).string(),
         "标题_3x4_000001.png",
         {"标题_3x4_000001.jpg", {"JPG 高清封面", {"jpg", "jpeg"}}}},
        {managed_image("uploads", "img_1.webp", make_webp(20, 20)).string(),
         "参考图_16x9_123456.png",
         {"参考图_16x9_123456.webp", {"WebP 高清封面", {"webp"}}}},
        {"/builtin/templates/tpl_cutout_001.webp", "模板.png", {"模板.webp", {"WebP 高清封面", {"webp"}}}},
        // A proposal that would name another folder, or hold control characters, stays one name.
        {managed_image("covers", "d.png", make_png(20, 20)).string(),
         "../a/b\n.png",
         {".._a_b_.png", {"PNG 高清封面", {"png"}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.src_path);
        // Cancelled: nothing is written.
        EXPECT_EQ(export_cover(c.src_path, c.suggested).outcome, (CommandOutcome{true, "null"}));
        // Needed before back(), which is undefined on an empty vector. Each export adds a request,
        // so the last one belongs to the current case.
        ASSERT_FALSE(window.save_requests().empty());
        EXPECT_EQ(window.save_requests().back(), c.request);
    }
    EXPECT_FALSE(fs::exists(exports()));
    EXPECT_EQ(window.calls_off_the_window_thread(), 0u);
}

TEST_F(CoverExportDialog, TheChosenFileGetsACopyAndItsPathIsTheReply) {
    const Bytes jpeg = make_jpeg(40, 30);
    const fs::path cover = managed_image("covers", "cover.jpg", jpeg);
    // Neither "exports" nor the folder inside it exists yet, so the export has to create both
    // before it can write.
    const fs::path chosen = exports() / "五月" / "我的封面.jpg";
    window.answer_save(chosen);
    const CallAnswer answer = export_cover(cover.string(), "x.png");
    // The reply is the chosen path as a JSON string; refusal_json serves here merely to quote and
    // escape it. The suggested "x.png" has no influence on the result.
    EXPECT_EQ(answer.outcome, (CommandOutcome{true, refusal_json(chosen.string())}));
    // The dialog was the window's; the command waited on a worker.
    EXPECT_NE(answer.thread, std::this_thread::get_id());
    EXPECT_EQ(read_file_bytes(chosen), Result<Bytes>(jpeg));

    // Onto the same file again it is replaced; onto the cover itself nothing is copied.
    window.answer_save(chosen);
    EXPECT_EQ(export_cover(cover.string(), "x.png").outcome.ok, true);
    // Copying a file onto itself is the risky case: opening the target for writing would empty the
    // source before it was read. The bytes are compared afterwards to rule that out.
    window.answer_save(cover);
    EXPECT_EQ(export_cover(cover.string(), "x.png").outcome, (CommandOutcome{true, refusal_json(cover.string())}));
    EXPECT_EQ(read_file_bytes(cover), Result<Bytes>(jpeg));
    EXPECT_EQ(read_file_bytes(chosen), Result<Bytes>(jpeg));
}

// Two ways to get no answer: the dialog is given up without a result, or the window's loop drops
// the task before showing it. Neither may leave the worker waiting or be reported as an error.
TEST_F(CoverExportDialog, ADialogTheWindowDropsCountsAsCancelled) {
    const fs::path cover = managed_image("covers", "cover.png", make_png(20, 20));
    window.abandon_dialogs = true;
    EXPECT_EQ(export_cover(cover.string(), "x.png").outcome, (CommandOutcome{true, "null"}));
    // Reset first, so that the second export depends on the dropped task alone.
    window.abandon_dialogs = false;
    window.drop_tasks = true;
    EXPECT_EQ(export_cover(cover.string(), "x.png").outcome, (CommandOutcome{true, "null"}));
}

TEST_F(CoverExportDialog, ASourceOutsideTheManagedFoldersOpensNoDialog) {
    const fs::path desktop = m_dir.path() / "desktop" / "mine.png";
    ASSERT_OK(make_directories(desktop.parent_path()));
    ASSERT_OK(write_file_bytes(desktop, make_png(20, 20)));
    // Dropped by the user, it is still no stored cover.
    const fs::path dropped[] = {desktop};
    state->os_dropped_paths.record(dropped);
    // The link itself lies in a managed folder but its target does not, so a check on the path as
    // written would let it pass.
    fs::create_symlink(desktop, root() / "covers" / "escape.png");
    const fs::path missing = root() / "covers" / "gone.png";
    struct Case {
        const char* name;
        std::string src_path;
        CommandOutcome outcome;
    };
    // Being outside is told apart from being missing: only a path inside a managed folder is
    // reported as not found, with the path in the message. The ".." row aims at a file in the data
    // root, which is not one of the image folders.
    const Case cases[] = {
        {"Blank", " \t", failed_with("VALIDATION_ERROR", "图片路径不能为空")},
        {"Outside", desktop.string(),
         failed_with("VALIDATION_ERROR", "安全边界拦截：仅允许访问应用受管图库目录内的图片资产")},
        {"LinkOutOfAManagedFolder", (root() / "covers" / "escape.png").string(),
         failed_with("VALIDATION_ERROR", "安全边界拦截：仅允许访问应用受管图库目录内的图片资产")},
        {"Climbing", (root() / "covers" / ".." / "lumacrest_studio.sqlite3").string(),
         failed_with("VALIDATION_ERROR", "安全边界拦截：仅允许访问应用受管图库目录内的图片资产")},
        {"BuiltinClimbing", "/builtin/../../etc/passwd", failed_with("VALIDATION_ERROR", "非法的内置模板路径")},
        {"Missing", missing.string(), failed_with("NOT_FOUND", "找不到本地图片文件：" + missing.string())},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(export_cover(c.src_path, "x.png").outcome, c.outcome);
    }
    EXPECT_TRUE(window.save_requests().empty());

    // Uses the desktop path again, which would fail validation if it were looked at. The refusal
    // names the window instead, so the window is checked before the path.
    shell = nullptr;
    EXPECT_EQ(export_cover(desktop.string(), "x.png").outcome,
              refused("invalid args `app` for command `export_cover_dialog`: the studio's window is not available"));
}

TEST_F(CoverExportDialog, ADestinationThatCannotBeWrittenFailsLeavingTheCoverWhole) {
    const Bytes png = make_png(20, 20);
    const fs::path cover = managed_image("covers", "cover.png", png);
    // A plain file used below as if it were a folder, so that creating the destination's parent
    // fails.
    ASSERT_OK(write_file_bytes(m_dir.path() / "a_file", Bytes{1}));
    struct Case {
        fs::path chosen;
        std::string message;
    };
    // On Linux /sys takes no new files. The text after the prefix is the system's own error
    // message, so these rows depend on the platform.
    const Case cases[] = {
        {"/sys/lumacrest-export.png", "本地存储读写异常：Permission denied"},
        {m_dir.path() / "a_file" / "x.png", "本地存储读写异常：Not a directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chosen.string());
        window.answer_save(c.chosen);
        EXPECT_EQ(export_cover(cover.string(), "x.png").outcome, failed_with("STORAGE_ERROR", c.message));
        EXPECT_EQ(read_file_bytes(cover), Result<Bytes>(png));
    }
}

}  // namespace
}  // namespace lumacrest::test
