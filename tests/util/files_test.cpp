/*
 * Checks the conversion between paths and text, and the reading and writing of whole files in a
 * temporary folder. Text is refused as a path when it holds a NUL byte, while a path that is not
 * UTF-8 is still turned into text with replacement characters. File failures are compared as
 * complete results, both the storage kind and the system's wording.
 */
#include "util/files.h"

#include "support/assertions.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace lumacrest {
namespace {

TEST(PathTextTest, NulByteIsRefused) {
    // The length is given explicitly, because a view made from the bare literal would end at the
    // NUL and hold just "a".
    const auto refused = path_from_text(std::string_view("a\0b", 3));
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), StudioError::validation("路径中含有非法字符"));
    const auto kept = path_from_text("/数据/a b.png");
    ASSERT_OK(kept);
    EXPECT_EQ(kept->native(), "/数据/a b.png");
}

TEST(PathTextTest, BytesThatAreNotUtf8BecomeReplacementCharacters) {
    EXPECT_EQ(path_to_text("/tmp/a\xFF.png"), "/tmp/a\xEF\xBF\xBD.png");
    EXPECT_EQ(path_to_text("/tmp/封面.png"), "/tmp/封面.png");
}

// Only whether it failed and how.
template <typename T>
Result<void> outcome(const Result<T>& result) {
    // Drops the value and keeps the error, so that reads, which return bytes, and writes, which
    // return nothing, fit into one table.
    if (!result) return fail(result.error());
    return {};
}

class FileBytesTest : public ::testing::Test {
protected:
    test::TempDir m_dir;
};

TEST_F(FileBytesTest, WrittenBytesReadBackWhole) {
    // Larger than one read of the reader, with every byte value and a NUL in the middle.
    Bytes bytes(200'000);
    // As 7 is odd, the products run through all 256 byte values before repeating: i = 37 gives
    // 259, stored as 3, and i = 256 gives 0 again.
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 7);
    const auto file = m_dir / "a.bin";
    ASSERT_OK(write_file_bytes(file, bytes));
    const auto read = read_file_bytes(file);
    ASSERT_OK(read);
    EXPECT_EQ(*read, bytes);
}

TEST_F(FileBytesTest, WritingReplacesTheWholeFile) {
    const auto file = m_dir / "a.bin";
    // The old content is longer than the new, so a write that did not truncate would leave its
    // tail behind. The temporary stream is closed before the next line runs.
    std::ofstream(file) << "a longer text that was there before";
    const Bytes shorter = {'n', 'e', 'w'};
    ASSERT_OK(write_file_bytes(file, shorter));
    const auto read = read_file_bytes(file);
    ASSERT_OK(read);
    EXPECT_EQ(*read, shorter);
}

TEST_F(FileBytesTest, FailuresCarryTheSystemText) {
    struct Case {
        const char* name;
        Result<void> outcome;
        const char* message;
    };
    // This file stands in the way for the last two cases: once as the folder to make, once as its
    // parent.
    std::ofstream(m_dir / "file") << "x";
    const Case cases[] = {
        {"read a missing file", outcome(read_file_bytes(m_dir / "missing")), "No such file or directory"},
        {"read a folder", outcome(read_file_bytes(m_dir.path())), "Is a directory"},
        {"write into a missing folder", write_file_bytes(m_dir / "missing" / "a.bin", Bytes{1}),
         "No such file or directory"},
        {"make a folder where a file is", make_directories(m_dir / "file"), "Not a directory"},
        {"make a folder below a file", make_directories(m_dir / "file" / "sub"), "Not a directory"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.outcome, Result<void>(fail(StudioError::storage(c.message))));
    }
}

TEST_F(FileBytesTest, MakeDirectoriesCreatesParentsAndAcceptsAnExistingFolder) {
    const auto nested = m_dir / "a" / "b" / "c";
    ASSERT_OK(make_directories(nested));
    EXPECT_TRUE(std::filesystem::is_directory(nested));
    // The second call finds the folder already there and must still succeed.
    EXPECT_OK(make_directories(nested));
}

}  // namespace
}  // namespace lumacrest
