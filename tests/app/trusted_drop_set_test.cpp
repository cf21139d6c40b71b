/*
 * Checks how image files dragged onto the window are admitted for import: which paths count as
 * images, what title a file name yields, which paths a TrustedDropSet accepts afterwards, and what
 * the page is told as JSON. The fixture writes real files into a temporary folder, records them
 * with drop and then puts path texts to verify, comparing the whole Result, be it a path or an
 * error. A path has to be recorded before verify can admit it, so the tests that expect a path
 * back drop first.
 */
#include "app/native_file_drop.h"
#include "app/trusted_drop_set.h"

#include "support/assertions.h"
#include "support/image_fixtures.h"
#include "support/temp_dir.h"
#include "util/files.h"
#include "util/record_fields.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

namespace lumacrest::test {
namespace {

namespace fs = std::filesystem;

// Both refusals are validation errors, so the message is what tells them apart in the comparisons
// below.
const StudioError kUnsupported = StudioError::validation("仅支持 PNG / JPG / WebP 格式的图片文件");
const StudioError kNotDropped = StudioError::validation("安全校验未通过：仅允许导入由系统直接拖入的图片文件");

TEST(SupportedImagePath, ReadsTheLastExtensionOfTheFinalComponentIgnoringAsciiCase) {
    struct Case {
        const char* path;
        bool supported;
    };
    // A trailing "/" or "/." is dropped before the final component is read, so "/a/x.png/" counts
    // as x.png. A name that merely starts with its dot, such as ".png", has no extension, while
    // "..png" has the stem "." and the extension ".png".
    const Case cases[] = {
        {"/a/cover.png", true},
        {"/a/cover.PNG", true},
        {"/a/cover.JpEg", true},
        {"cover.jpg", true},
        {"/a/cover.webp", true},
        {"/a/x.png/", true},
        {"/a/x.png/.", true},
        {"/a/..png", true},
        {"/a/  .png", true},
        {"/a/cover.png.zip", false},
        {"/a/.png", false},
        {"/a/cover", false},
        {"/a/cover.", false},
        {"/a/cover.gif", false},
        {"/a/cover.pngx", false},
        {"/a/x.png/..", false},
        {"/", false},
        {"", false},
        {"/a/cover.p\xffg", false},
        {"/a/cover.\xc4\xb0ng", false},  // a dotted capital I is no ASCII letter
    };
    for (const auto& c : cases) EXPECT_EQ(is_supported_image_path(c.path), c.supported) << c.path;
}

TEST(FileStemOrDefault, TrimsTheStemAndFallsBackWhenNothingUsableIsLeft) {
    struct Case {
        const char* path;
        const char* title;
    };
    // One extension is removed, so archive.tar.gz gives "archive.tar". Blanks are then trimmed,
    // the ideographic space U+3000 included, and a stem of two spaces ends up empty and yields the
    // fallback. Bytes that are not UTF-8 yield the fallback as well.
    const Case cases[] = {
        {"/a/封面 01.png", "封面 01"},
        {"/a/\u3000 spaced \t.jpg", "spaced"},
        {"/a/  .png", "拖入参考图"},
        {"/a/archive.tar.gz", "archive.tar"},
        {"/a/.png", ".png"},
        {"/a/noext", "noext"},
        {"/a/x.png/", "x"},
        {"/a/..", "拖入参考图"},
        {"/", "拖入参考图"},
        {"/a/\xff\xfe.png", "拖入参考图"},
    };
    for (const auto& c : cases) EXPECT_EQ(file_stem_or_default(c.path, "拖入参考图"), c.title) << c.path;
}

class DropSetTest : public ::testing::Test {
protected:
    // Writes PNG bytes whatever extension the name has, so target.webp and real.JPG hold PNG data
    // too. EXPECT_OK is used because the ASSERT macros need a function that returns void.
    fs::path image(const std::string& name) {
        const fs::path path = m_dir / name;
        EXPECT_OK(write_file_bytes(path, make_png(16, 16)));
        return path;
    }
    void drop(std::vector<fs::path> paths) { set.record(paths); }

    TempDir m_dir;
    // GoogleTest builds a new fixture for each test, so this starts out empty every time.
    TrustedDropSet set;
};

TEST_F(DropSetTest, AdmitsTheDroppedFileUnderEveryFormOfItsPath) {
    const fs::path path = image("cover.png");
    drop({path});
    EXPECT_EQ(set.size(), 1u);  // the delivered path is already canonical
    const std::string text = path.string();
    const std::string dir = m_dir.path().string();
    // Outer blanks, a doubled separator and a "." part do not matter to the comparison, and the
    // answer is the canonical path rather than the text that was sent.
    for (const std::string& form : {text, "  " + text + "\t", dir + "//cover.png", dir + "/./cover.png"}) {
        EXPECT_EQ(set.verify(form), Result<fs::path>(path)) << form;
    }
    // A trailing separator compares equal too; such a path has no canonical form, so it is
    // answered as sent (and reading it fails in the command).
    EXPECT_EQ(set.verify(text + "/"), Result<fs::path>(text + "/"));
    // Verification changes nothing: the file can be imported again.
    EXPECT_EQ(set.verify(text), Result<fs::path>(path));
    EXPECT_EQ(set.size(), 1u);
}

TEST_F(DropSetTest, RefusesWhatWasNeverDropped) {
    const fs::path dropped = image("dropped.png");
    const fs::path other = image("other.png");
    drop({dropped});
    EXPECT_EQ(set.verify(other.string()), Result<fs::path>(fail(kNotDropped)));
    EXPECT_EQ(set.verify((m_dir.path() / "missing.png").string()), Result<fs::path>(fail(kNotDropped)));
    // A ".." is not resolved away by the comparison; it reaches the file only through the canonical form.
    fs::create_directory(m_dir.path() / "sub");
    // The folder sub has to exist, because the canonical form is found by walking the real file
    // system. Here it comes out as dropped.png, which was recorded.
    EXPECT_EQ(set.verify((m_dir.path() / "sub" / ".." / "dropped.png").string()), Result<fs::path>(dropped));
    // Resolves just as well, but to a file that was not recorded, so having a canonical form is
    // not enough.
    EXPECT_EQ(set.verify((m_dir.path() / "sub" / ".." / "other.png").string()), Result<fs::path>(fail(kNotDropped)));
}

TEST_F(DropSetTest, AnUnsupportedExtensionIsRefusedWhetherDroppedOrNot) {
    const fs::path text = m_dir.path() / "notes.txt";
    ASSERT_OK(write_file_bytes(text, Bytes{'h', 'i'}));
    drop({text});
    EXPECT_EQ(set.size(), 0u);
    EXPECT_EQ(set.verify(text.string()), Result<fs::path>(fail(kUnsupported)));
    // There is no such file and it was not dropped, yet the answer is the extension error: the
    // extension is judged before membership.
    EXPECT_EQ(set.verify("/never/dropped.gif"), Result<fs::path>(fail(kUnsupported)));
}

TEST_F(DropSetTest, OnlyExistingRegularImageFilesAreRecorded) {
    const fs::path folder = m_dir.path() / "folder.png";
    fs::create_directory(folder);
    const fs::path text = m_dir.path() / "a.txt";
    ASSERT_OK(write_file_bytes(text, Bytes{1}));
    // One of the four is kept: folder.png is a directory, a.txt has the wrong extension and
    // vanished.png does not exist. The capital extension of real.JPG does no harm.
    drop({folder, text, m_dir.path() / "vanished.png", image("real.JPG")});
    EXPECT_EQ(set.size(), 1u);
    EXPECT_EQ(set.verify(folder.string()), Result<fs::path>(fail(kNotDropped)));
    EXPECT_EQ(set.verify((m_dir.path() / "vanished.png").string()), Result<fs::path>(fail(kNotDropped)));
}

TEST_F(DropSetTest, ADroppedLinkAdmitsItselfAndItsTargetAndReadsTheTarget) {
    const fs::path target = image("target.webp");
    const fs::path link = m_dir.path() / "link.png";
    fs::create_symlink(target, link);
    drop({link});
    // The link as delivered and the target it resolves to are two entries; a plain file, whose two
    // forms are equal, makes one.
    EXPECT_EQ(set.size(), 2u);
    EXPECT_EQ(set.verify(link.string()), Result<fs::path>(target));
    EXPECT_EQ(set.verify(target.string()), Result<fs::path>(target));
    // The title comes from the path verify returned, which is the target, so it is "target" and
    // not "link".
    EXPECT_EQ(file_stem_or_default(*set.verify(link.string()), "x"), "target");
}

TEST_F(DropSetTest, ADroppedPathThatNowLeadsElsewhereIsRefused) {
    const fs::path dropped = image("dropped.png");
    const fs::path secret = image("secret.png");
    drop({dropped});
    // The dropped file is replaced by a link to a file that was never dropped.
    fs::remove(dropped);
    fs::create_symlink(secret, dropped);
    // The text still matches a recorded entry, but its canonical form is now secret.png, which was
    // not dropped. A match on the text alone would let the link's new target through.
    EXPECT_EQ(set.verify(dropped.string()), Result<fs::path>(fail(kNotDropped)));
    // Gone entirely: its delivered form still stands, and reading it fails later.
    fs::remove(dropped);
    EXPECT_EQ(set.verify(dropped.string()), Result<fs::path>(dropped));
}

TEST_F(DropSetTest, PastItsLimitADropEmptiesTheSetFirst) {
    std::vector<fs::path> first;
    // 2049 is one more than the limit of 2048. One byte per file is enough, since recording looks
    // at the name and the kind of file, not at the content.
    for (int i = 0; i < 2049; ++i) {
        const fs::path path = m_dir.path() / ("f" + std::to_string(i) + ".png");
        ASSERT_OK(write_file_bytes(path, Bytes{1}));
        first.push_back(path);
    }
    drop(first);
    EXPECT_EQ(set.size(), 2049u);  // one drop may pass the limit
    const fs::path next = image("next.png");
    drop({next});
    // The set already held more than 2048 entries, so this drop cleared it and then recorded its
    // own single path.
    EXPECT_EQ(set.size(), 1u);
    EXPECT_EQ(set.verify(first.front().string()), Result<fs::path>(fail(kNotDropped)));
    EXPECT_EQ(set.verify(next.string()), Result<fs::path>(next));

    // At exactly the limit nothing is emptied.
    TrustedDropSet at_limit;
    // With 2048 held, the next drop adds to them, 2048 + 1 = 2049. Emptying needs more than the
    // limit, not just reaching it.
    first.resize(2048);
    at_limit.record(first);
    at_limit.record(std::vector<fs::path>{next});
    EXPECT_EQ(at_limit.size(), 2049u);
}

TEST_F(DropSetTest, ANameThatIsNotUtf8ReachesThePageReplacedAndIsRefusedBack) {
    const fs::path odd = image("bad\xff.png");
    const std::vector<fs::path> paths{odd};
    const NativeFileDropPayload payload = drop_payload(&set, paths, 10, 20);
    const std::string shown = m_dir.path().string() + "/bad\uFFFD.png";
    EXPECT_EQ(payload.paths, std::vector<std::string>{shown});
    EXPECT_EQ(payload.image_paths, std::vector<std::string>{shown});
    // The replacement character makes this the name of another file, which does not exist, so the
    // text the page holds cannot be used to import. The raw bytes on the next line still can.
    EXPECT_EQ(set.verify(shown), Result<fs::path>(fail(kNotDropped)));
    EXPECT_EQ(set.verify(odd.native()), Result<fs::path>(odd));
    EXPECT_EQ(file_stem_or_default(odd, "拖入参考图"), "拖入参考图");
}

TEST_F(DropSetTest, ATextHoldingNulNeverReachesTheFileSystem) {
    const fs::path path = image("cover.png");
    drop({path});
    // The explicit length of 5 keeps the leading NUL, at which a plain literal would end. The text
    // ends in .png and so passes the extension check, but a system call would stop at the NUL and
    // find the dropped cover.png.
    const std::string with_nul = path.string() + std::string("\0.png", 5);
    EXPECT_EQ(set.verify(with_nul), Result<fs::path>(fail(kNotDropped)));
}

// ---- The payloads of the window's drag notifications ----

TEST_F(DropSetTest, EnterTestsNamesOnlyAndDropTestsTheFilesAfterRecordingThem) {
    const fs::path folder = m_dir.path() / "folder.png";
    fs::create_directory(folder);
    const fs::path text = m_dir.path() / "notes.txt";
    ASSERT_OK(write_file_bytes(text, Bytes{1}));
    const fs::path png = image("a.png");
    const std::vector<fs::path> paths{png, text, folder};

    const auto enter = drag_enter_payload(paths, 12, 30.5);
    // The folder is listed among the images because its name ends in .png; on entering, the file
    // system is not asked.
    EXPECT_EQ(enter,
              (NativeFileDropPayload{
                  "enter", 12, 30.5, {png.string(), text.string(), folder.string()}, {png.string(), folder.string()}}));
    EXPECT_EQ(set.size(), 0u);

    const auto dropped = drop_payload(&set, paths, 12, 31);
    // The folder is now missing from the images, since a drop looks at the files themselves.
    EXPECT_EQ(dropped,
              (NativeFileDropPayload{"drop", 12, 31, {png.string(), text.string(), folder.string()}, {png.string()}}));
    EXPECT_EQ(set.verify(png.string()), Result<fs::path>(png));

    // Before the state is published there is no set: the page still hears of the drop.
    EXPECT_EQ(drop_payload(nullptr, paths, 1, 2).image_paths, std::vector<std::string>{png.string()});
}

TEST(NativeFileDropPayload, IsWrittenCompactWithEveryKeyAndFractionalCoordinates) {
    // The coordinates are written as fractions even when whole, so 100 becomes 100.0.
    EXPECT_EQ(to_json_text(drag_over_payload(100, 7.25)),
              R"({"kind":"over","clientX":100.0,"clientY":7.25,"paths":[],"imagePaths":[]})");
    EXPECT_EQ(to_json_text(drag_leave_payload()),
              R"({"kind":"leave","clientX":-1.0,"clientY":-1.0,"paths":[],"imagePaths":[]})");
    // No such file is needed, as the enter payload judges by name. The quotes in the name must
    // come out escaped.
    const std::vector<std::filesystem::path> paths{"/tmp/a \"b\".png"};
    EXPECT_EQ(
        to_json_text(drag_enter_payload(paths, 0, 0)),
        R"({"kind":"enter","clientX":0.0,"clientY":0.0,"paths":["/tmp/a \"b\".png"],"imagePaths":["/tmp/a \"b\".png"]})");
}

}  // namespace
}  // namespace lumacrest::test
