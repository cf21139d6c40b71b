/*
 * Extracts packages into an empty folder and inspects the result on disk. Each test lists entries,
 * which the fixture writes into a real archive and hands to extract_package_archive. The tests
 * then compare contents, link targets and file modes.
 */
#include "updater/package_extraction.h"

#include "support/assertions.h"
#include "support/file_text.h"
#include "support/package_archive.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>

namespace lumacrest {
namespace {

namespace fs = std::filesystem;
using test::file_text;
using test::PackageEntry;

// lstat reads a link itself instead of its target, and the mask 07777 keeps the set-id and sticky
// bits beside the permissions.
unsigned mode_of(const fs::path& path) {
    struct stat info {};
    EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
    return info.st_mode & 07777;
}

class PackageExtractionTest : public ::testing::Test {
protected:
    Result<void> extract(const std::vector<PackageEntry>& entries) {
        test::write_package_archive(m_archive, entries);
        return extract_package_archive(m_archive, m_tree);
    }

    // m_dir comes first because both paths below are built from it.
    test::TempDir m_dir;
    fs::path m_archive = m_dir / "package.tar.gz";
    fs::path m_tree = m_dir / "tree";

    void SetUp() override { fs::create_directory(m_tree); }
};

TEST_F(PackageExtractionTest, TakesFilesFoldersAndLinksInsideTheTree) {
    auto entries = test::studio_package_entries("0.2.0");
    entries.push_back(PackageEntry::folder("./"));
    entries.push_back(PackageEntry::file("./share/lumacrest-studio/builtin/logos/a.png", "png"));  // parents made
    entries.push_back(PackageEntry::symlink("bin/builtin", "../share/lumacrest-studio/builtin"));
    // From share/lumacrest-studio this climbs exactly to the root of the tree, the highest target
    // still inside.
    entries.push_back(PackageEntry::symlink("share/lumacrest-studio/top", "../.."));
    entries.push_back(PackageEntry::symlink("share/lumacrest-studio/same", "./builtin/workflows.json"));
    ASSERT_OK(extract(entries));

    EXPECT_EQ(file_text(m_tree / "bin/lumacrest-studio"), "#!/bin/sh\necho lumacrest-studio 0.2.0\n");
    EXPECT_EQ(file_text(m_tree / "share/lumacrest-studio/builtin/logos/a.png"), "png");
    EXPECT_EQ(file_text(m_tree / "bin/builtin/workflows.json"), "{\"version\":\"0.2.0\"}\n");
    EXPECT_EQ(fs::read_symlink(m_tree / "share/lumacrest-studio/top"), "../..");
    EXPECT_EQ(fs::canonical(m_tree / "share/lumacrest-studio/top"), fs::canonical(m_tree));
    EXPECT_EQ(file_text(m_tree / "share/lumacrest-studio/same"), "{\"version\":\"0.2.0\"}\n");
}

TEST_F(PackageExtractionTest, ModesFollowTheExecutableBitWithoutSetIdBits) {
    // umask can only be read by setting it, so the old value is put back at once; it applies to
    // the whole process.
    const mode_t umask_now = ::umask(0);
    ::umask(umask_now);
    ASSERT_OK(extract({
        PackageEntry::file("plain", "a", 0600),
        PackageEntry::file("script", "b", 0700),
        PackageEntry::file("set-id", "c", 06755),
        PackageEntry::file("world-writable", "d", 0666),
    }));
    // With a umask of 022 these are 0755 and 0644, with 077 they are 0700 and 0600. Of the
    // archived mode only the executable bit counts: 06755 ends as 0755, and 0666 as 0644.
    const unsigned executable = 0755 & ~umask_now;
    const unsigned readable = 0644 & ~umask_now;
    EXPECT_EQ(mode_of(m_tree / "plain"), readable);
    EXPECT_EQ(mode_of(m_tree / "script"), executable);
    EXPECT_EQ(mode_of(m_tree / "set-id"), executable);
    EXPECT_EQ(mode_of(m_tree / "world-writable"), readable);
}

TEST_F(PackageExtractionTest, EmptyAndLargeFilesKeepTheirBytes) {
    std::string large(3'000'000, '\0');
    // The pattern repeats every 253 bytes, an odd number, so a lost or doubled block of a
    // power-of-two size shifts it and shows up in the comparison.
    for (std::size_t i = 0; i < large.size(); ++i) large[i] = static_cast<char>(i % 253);
    ASSERT_OK(extract({PackageEntry::file("empty", ""), PackageEntry::file("share/large.bin", large)}));
    EXPECT_EQ(fs::file_size(m_tree / "empty"), 0u);
    EXPECT_EQ(file_text(m_tree / "share/large.bin"), large);
}

}  // namespace
}  // namespace lumacrest
