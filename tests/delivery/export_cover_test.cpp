/*
 * Checks the three steps of exporting a cover: choosing the file type from the stored file,
 * proposing a name for the save dialog, and copying the stored file to the chosen destination. The
 * first two are tables of inputs and expected answers. The copy tests work on real files in a
 * temporary folder, where SetUp stores one source, and they inspect the folder afterwards for
 * anything an export left behind besides its result.
 */
#include "delivery/export_cover.h"

#include "support/assertions.h"
#include "support/temp_dir.h"
#include "util/files.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

namespace lumacrest {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

TEST(ExportFileType, FollowsTheStoredFilesExtension) {
    struct Case {
        const char* file;
        std::string_view extension;
        std::string_view filter_name;
        std::vector<std::string_view> filter_extensions;
    };
    // The extension is matched without regard to case. A missing or unlisted one, such as .gif,
    // falls back to png, and jpeg is folded into jpg while the dialog's filter accepts both
    // spellings.
    const Case cases[] = {
        {"/d/covers/a.png", "png", "PNG 高清封面", {"png"}},
        {"/d/covers/a.PNG", "png", "PNG 高清封面", {"png"}},
        {"/d/uploads/img_1.jpg", "jpg", "JPG 高清封面", {"jpg", "jpeg"}},
        {"/d/uploads/img_1.JPEG", "jpg", "JPG 高清封面", {"jpg", "jpeg"}},
        {"/builtin/templates/t.webp", "webp", "WebP 高清封面", {"webp"}},
        {"/d/covers/no_extension", "png", "PNG 高清封面", {"png"}},
        {"/d/covers/a.gif", "png", "PNG 高清封面", {"png"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const ExportFileType type = export_file_type(c.file);
        EXPECT_EQ(type.extension, c.extension);
        EXPECT_EQ(type.filter_name, c.filter_name);
        EXPECT_EQ(std::vector<std::string_view>(type.filter_extensions.begin(), type.filter_extensions.end()),
                  c.filter_extensions);
    }
}

TEST(ProposedExportName, IsOneFileNameWithTheStoredExtension) {
    struct Case {
        std::string suggested;
        std::string_view extension;
        std::string expected;
    };
    // A known image extension is replaced and anything else is kept, so cover.tar becomes
    // cover.tar.png. Separators and control characters each turn into one underscore while dots
    // stay: "../../etc/x" gives ".._.._etc_x". In the control character row the text is joined
    // from pieces, because "\x7fd" would be read as one escape and a literal would end at the NUL.
    const Case cases[] = {
        // The page always proposes .png; the stored file's own extension replaces it.
        {"新品_发布_ 第1弹_3x4_000000.png", "jpg", "新品_发布_ 第1弹_3x4_000000.jpg"},
        {"Lumacrest封面_16x9_012345.png", "png", "Lumacrest封面_16x9_012345.png"},
        {"cover.PNG", "webp", "cover.webp"},
        {"cover.JpEg", "png", "cover.png"},
        {"cover", "jpg", "cover.jpg"},
        {"cover.tar", "png", "cover.tar.png"},
        {"a.b.c.webp", "webp", "a.b.c.webp"},
        // Nothing the dialog would read as a folder or that no name should hold.
        {"../../etc/x.png", "png", ".._.._etc_x.png"},
        {std::string("a\nb\tc\x7f") + '\0' + "d.png", "png", "a_b_c__d.png"},
        {"\x1b[31mred.png", "png", "_[31mred.png"},
        // Nothing left: the default stem.
        {"", "png", "Lumacrest封面.png"},
        {" \u3000 .png", "jpg", "Lumacrest封面.jpg"},
        {".png", "webp", "Lumacrest封面.webp"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.suggested);
        EXPECT_EQ(proposed_export_name(c.suggested, c.extension), c.expected);
    }
}

class ExportCover : public ::testing::Test {
protected:
    void SetUp() override {
        source = dir / "covers" / "cover_1.png";
        ASSERT_OK(make_directories(source.parent_path()));
        ASSERT_OK(write_file_bytes(source, content));
    }

    // A file that cannot be read gives empty bytes after the failed expectation, so the caller's
    // comparison fails too instead of the test crashing.
    Bytes read(const fs::path& path) {
        auto bytes = read_file_bytes(path);
        EXPECT_OK(bytes);
        return bytes.value_or(Bytes{});
    }

    // Names in the folder that an export left behind besides its own file.
    std::vector<std::string> leftovers(const fs::path& folder, const fs::path& expected = {}) {
        std::vector<std::string> names;
        std::error_code ec;
        // With the error code given, a folder that cannot be opened yields no entries rather than
        // an exception. The listing does not descend into subfolders.
        for (const auto& entry : fs::directory_iterator(folder, ec))
            if (entry.path() != expected && entry.path() != source) names.push_back(entry.path().filename().string());
        return names;
    }

    TempDir dir;
    fs::path source;
    // Not an image: the copy is byte for byte and never looks at the content.
    const Bytes content{'n', 'o', 't', ' ', 'a', 'n', ' ', 'i', 'm', 'a', 'g', 'e', 0, 255, 7};
};

TEST_F(ExportCover, CopiesByteForByteCreatingMissingFolders) {
    // Three folder levels are missing here. The .jpg name on a .png source is deliberate input
    // too: the destination is used as given and the bytes are not converted.
    const fs::path destination = dir / "exports" / "2024" / "五月" / "封面.jpg";
    EXPECT_EQ(export_cover_to_destination(source, destination), Result<std::string>(destination.string()));
    EXPECT_EQ(read(destination), content);
    EXPECT_EQ(read(source), content);
    EXPECT_EQ(leftovers(destination.parent_path(), destination), std::vector<std::string>{});
}

TEST_F(ExportCover, ReplacesAnExistingFileWhole) {
    const fs::path destination = dir / "封面.png";
    // Far longer than the 15 bytes of the source, so writing over it without cutting the old tail
    // would show up in the comparison.
    ASSERT_OK(write_file_bytes(destination, Bytes(100'000, 'x')));
    ASSERT_OK(export_cover_to_destination(source, destination));
    EXPECT_EQ(read(destination), content);
    EXPECT_EQ(leftovers(dir.path(), destination), std::vector<std::string>{"covers"});
}

TEST_F(ExportCover, TheSourceItselfIsAnsweredWithoutCopying) {
    // The same file by its own path, through a linked folder, and as a hard link.
    fs::create_directory_symlink(source.parent_path(), dir / "linked");
    // A hard link has a path of its own with nothing to resolve, so comparing resolved paths would
    // miss it; the identity of the file has to be compared.
    fs::create_hard_link(source, dir / "hard.png");
    // The word struct is required, because the function stat hides the type of the same name.
    struct stat before {};
    ASSERT_EQ(::stat(source.c_str(), &before), 0);
    for (const fs::path& destination : {source, dir / "linked" / "cover_1.png", dir / "hard.png"}) {
        SCOPED_TRACE(destination.string());
        EXPECT_EQ(export_cover_to_destination(source, destination), Result<std::string>(destination.string()));
        struct stat after {};
        ASSERT_EQ(::stat(source.c_str(), &after), 0);
        // A copy would have renamed a new file over it.
        EXPECT_EQ(after.st_ino, before.st_ino);
        // Catches a rewrite in place, which would keep the inode number but change the
        // modification time.
        EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
        EXPECT_EQ(read(source), content);
    }
    EXPECT_EQ(leftovers(source.parent_path()), std::vector<std::string>{});
}

TEST_F(ExportCover, FailuresNameTheirCauseAndLeaveNothingBehind) {
    const fs::path existing = dir / "keep.png";
    ASSERT_OK(write_file_bytes(existing, Bytes{1, 2, 3}));
    ASSERT_OK(make_directories(dir / "a_folder.png"));
    struct Case {
        const char* name;
        fs::path source;
        fs::path destination;
        StudioError error;
    };
    // The storage messages are the system's own error texts. FolderUnderAFile fails because
    // keep.png is a plain file and cannot hold the folder sub. The first two rows aim at an
    // existing file, which must survive a source that cannot be copied.
    const Case cases[] = {
        {"MissingSource", dir / "covers" / "gone.png", existing, StudioError::not_found("本地封面原图不存在")},
        {"SourceIsAFolder", dir / "covers", existing, StudioError::storage("Is a directory")},
        {"FolderUnderAFile", source, existing / "sub" / "x.png", StudioError::storage("Not a directory")},
        {"DestinationIsAFolder", source, dir / "a_folder.png", StudioError::storage("Is a directory")},
        // Not even root may create files there.
        {"FolderNotWritable", source, "/sys/lumacrest-export.png", StudioError::storage("Permission denied")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(export_cover_to_destination(c.source, c.destination), Result<std::string>(fail(c.error)));
        // The rows share one folder, so its state is checked after each of them, and damage is
        // reported under the row that caused it.
        EXPECT_EQ(read(existing), (Bytes{1, 2, 3}));
        EXPECT_EQ(read(source), content);
        EXPECT_TRUE(fs::is_directory(dir / "a_folder.png"));
        // A temporary file left next to the destination would appear as a further name in this
        // list.
        EXPECT_EQ(leftovers(dir.path(), existing), (std::vector<std::string>{"a_folder.png", "covers"}));
    }
}

}  // namespace
}  // namespace lumacrest
