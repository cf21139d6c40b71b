#include "updater/package_install.h"

#include "install_tree.h"
#include "support/assertions.h"
#include "support/case_names.h"
#include "support/file_text.h"
#include "support/package_archive.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <thread>

namespace lumacrest {
namespace {

namespace fs = std::filesystem;
using test::file_text;
using test::InstallTree;
using test::PackageEntry;

using Names = std::vector<std::string>;

// Paths below the folder whose name holds "escape".
std::vector<fs::path> escapes_below(const fs::path& folder) {
    std::vector<fs::path> found;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (entry.path().filename().native().find("escape") != std::string::npos) found.push_back(entry.path());
    return found;
}

class PackageInstallTest : public ::testing::Test {
protected:
    PackageInstallTest() { m_tree.install("0.1.2"); }

    fs::path package(std::string_view version, std::vector<PackageEntry> extra = {}) {
        auto entries = test::studio_package_entries(version);
        entries.insert(entries.end(), extra.begin(), extra.end());
        const fs::path archive = m_tree.archive_path("lumacrest-" + std::string(version) + ".tar.gz");
        test::write_package_archive(archive, entries);
        return archive;
    }

    InstallTree m_tree;
};

TEST_F(PackageInstallTest, NewVersionBecomesCurrentAndThePreviousIsKept) {
    m_tree.add_version("0.1.0");
    const InstallLayout layout = m_tree.layout();
    const auto installed = install_package(layout, package("0.2.0"), "0.2.0");
    ASSERT_OK(installed);
    EXPECT_EQ(installed->version_dir, layout.root / "0.2.0");
    EXPECT_EQ(installed->previous_dir, layout.root / "0.1.2");

    EXPECT_EQ(m_tree.current_target(), "0.2.0");
    EXPECT_EQ(m_tree.run_current(), "lumacrest-studio 0.2.0\n");
    EXPECT_EQ(file_text(layout.root / "current/share/lumacrest-studio/builtin/workflows.json"),
              "{\"version\":\"0.2.0\"}\n");
    struct stat info {};
    ASSERT_EQ(::stat((layout.root / "0.2.0").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0755u);
    // 0.1.0 was older than the previous version.
    EXPECT_EQ(m_tree.entries(), (Names{"0.1.2", "0.2.0", "current"}));
}

TEST_F(PackageInstallTest, TheRunningVersionIsKeptToo) {
    // The studio runs 0.1.1 and installed 0.1.2 without restarting; now it installs 0.2.0.
    m_tree.add_version("0.1.0");
    m_tree.add_version("0.1.1");
    ASSERT_OK(install_package(m_tree.layout_running("0.1.1"), package("0.2.0"), "0.2.0"));
    EXPECT_EQ(m_tree.entries(), (Names{"0.1.1", "0.1.2", "0.2.0", "current"}));
    EXPECT_EQ(m_tree.run_current(), "lumacrest-studio 0.2.0\n");
}

TEST_F(PackageInstallTest, OtherFoldersOfTheRootAreLeftAlone) {
    fs::create_directories(m_tree.root() / "notes");
    { std::ofstream(m_tree.root() / "README") << "mine"; }
    ASSERT_OK(install_package(m_tree.layout(), package("0.2.0"), "0.2.0"));
    EXPECT_EQ(m_tree.entries(), (Names{"0.1.2", "0.2.0", "README", "current", "notes"}));
}

TEST_F(PackageInstallTest, LeftoversGoButThePackageBeingInstalledStays) {
    const InstallLayout layout = m_tree.layout();
    const auto download = package_download_path(layout, "0.2.0");
    ASSERT_OK(download);
    EXPECT_EQ(download->parent_path(), layout.root);
    fs::copy_file(package("0.2.0"), *download);
    fs::create_directories(layout.root / ".staging-0.1.9-abcdef" / "bin");
    { std::ofstream(layout.root / ".download-0.1.9-old.tar.gz") << "old"; }
    fs::create_symlink("0.1.9", layout.root / ".current-dead");

    ASSERT_OK(install_package(layout, *download, "0.2.0"));
    EXPECT_EQ(m_tree.entries(), (Names{download->filename().native(), "0.1.2", "0.2.0", "current"}));
    remove_install_leftovers(layout.root);
    EXPECT_EQ(m_tree.entries(), (Names{"0.1.2", "0.2.0", "current"}));
}

struct RefusedPackageCase {
    const char* name;
    // Writes the archive; the temporary home is given for entries that aim at it.
    std::function<void(const fs::path& archive, const fs::path& home)> write;
    std::string message;  // a part of the message
    ErrorKind kind = ErrorKind::Validation;
};

void PrintTo(const RefusedPackageCase& c, std::ostream* out) { *out << c.name; }

std::function<void(const fs::path&, const fs::path&)> studio_with(
    std::function<std::vector<PackageEntry>(const fs::path&)> extra) {
    return [extra](const fs::path& archive, const fs::path& home) {
        auto entries = test::studio_package_entries("0.2.0");
        for (auto& entry : extra(home)) entries.push_back(std::move(entry));
        test::write_package_archive(archive, entries);
    };
}

std::function<void(const fs::path&, const fs::path&)> studio_with(std::vector<PackageEntry> extra) {
    return studio_with([extra](const fs::path&) { return extra; });
}

std::function<void(const fs::path&, const fs::path&)> only(std::vector<PackageEntry> entries) {
    return [entries](const fs::path& archive, const fs::path&) { test::write_package_archive(archive, entries); };
}

const std::vector<RefusedPackageCase> kRefusedPackages = {
    {"ParentStep", studio_with({PackageEntry::file("../escape.txt", "x")}), "路径含有 .."},
    {"ParentStepInside", studio_with({PackageEntry::file("share/../../escape.txt", "x")}), "路径含有 .."},
    {"AbsolutePath", studio_with([](const fs::path& home) {
         return std::vector{PackageEntry::file((home / "escape.txt").native(), "x")};
     }),
     "绝对路径"},
    {"LinkOutOfTheTree", studio_with({PackageEntry::symlink("share/escape", "../../..")}), "链接指向包外"},
    {"LinkToAnAbsolutePath", studio_with([](const fs::path& home) {
         return std::vector{PackageEntry::symlink("share/escape", home.native())};
     }),
     "链接指向绝对路径"},
    {"LinkClimbingAfterAName", studio_with({PackageEntry::symlink("share/escape", "lumacrest-studio/../../..")}),
     "链接目标在名称之后含有 .."},
    {"WriteThroughALink",
     studio_with({PackageEntry::symlink("share/up", ".."), PackageEntry::file("share/up/escape.txt", "x")}),
     "路径经过链接或文件"},
    {"HardLink", studio_with({PackageEntry::hardlink("bin/escape", "bin/lumacrest-studio")}), "硬链接"},
    {"CharacterDevice", studio_with({PackageEntry::device("share/escape-null")}), "不允许的文件类型"},
    {"Fifo", studio_with({PackageEntry::fifo("share/escape-fifo")}), "不允许的文件类型"},
    {"DuplicateFile", studio_with({PackageEntry::file("bin/lumacrest-studio", "again", 0755)}), "条目重复"},
    {"NoExecutable", only({PackageEntry::file("share/lumacrest-studio/builtin/workflows.json", "{}")}),
     "更新包中缺少可执行文件 bin/lumacrest-studio"},
    {"ExecutableIsALink",
     only({PackageEntry::file("share/studio", "#!/bin/sh\n", 0755),
           PackageEntry::symlink("bin/lumacrest-studio", "../share/studio")}),
     "更新包中缺少可执行文件 bin/lumacrest-studio"},
    {"ExecutableIsAFolder", only({PackageEntry::folder("bin/lumacrest-studio")}),
     "更新包中缺少可执行文件 bin/lumacrest-studio"},
    {"NotAnArchive", [](const fs::path& archive, const fs::path&) { std::ofstream(archive) << "not a package"; },
     "更新包无法解压："},
    {"CutShort",
     [](const fs::path& archive, const fs::path&) {
         std::string large(200'000, '\0');
         for (std::size_t i = 0; i < large.size(); ++i) large[i] = static_cast<char>((i * 7919) % 251);
         auto entries = test::studio_package_entries("0.2.0");
         entries.push_back(PackageEntry::file("share/large.bin", large));
         test::write_package_archive(archive, entries);
         fs::resize_file(archive, fs::file_size(archive) / 2);
     },
     "更新包无法解压："},
};

class RefusedPackageTest : public PackageInstallTest, public ::testing::WithParamInterface<RefusedPackageCase> {};

TEST_P(RefusedPackageTest, LeavesCurrentAndTheRootAsTheyWere) {
    const auto& c = GetParam();
    const fs::path archive = m_tree.archive_path("bad.tar.gz");
    c.write(archive, m_tree.home());
    const auto installed = install_package(m_tree.layout(), archive, "0.2.0");
    ASSERT_FALSE(installed);
    EXPECT_EQ(installed.error().kind(), c.kind) << installed.error().debug_string();
    EXPECT_NE(installed.error().message().find(c.message), std::string::npos) << installed.error().debug_string();
    EXPECT_EQ(m_tree.current_target(), "0.1.2");
    EXPECT_EQ(m_tree.run_current(), "lumacrest-studio 0.1.2\n");
    EXPECT_EQ(m_tree.entries(), (Names{"0.1.2", "current"}));
    EXPECT_EQ(escapes_below(m_tree.home()), std::vector<fs::path>{});
}

INSTANTIATE_TEST_SUITE_P(Packages, RefusedPackageTest, ::testing::ValuesIn(kRefusedPackages), test::case_name);

TEST_F(PackageInstallTest, StopBeforeTheSwapLeavesTheOldVersionStarting) {
    // What an install that stopped after extracting (and after renaming) leaves behind.
    const fs::path root = m_tree.root();
    m_tree.add_version("0.2.0");
    { std::ofstream(root / "0.2.0/bin/lumacrest-studio") << "#!/bin/sh\necho stale\n"; }
    m_tree.add_version(".staging-0.2.0-Xy12ab");
    fs::create_symlink("0.2.0", root / ".current-0123");

    EXPECT_EQ(m_tree.layout().root, fs::canonical(root));
    EXPECT_EQ(m_tree.run_current(), "lumacrest-studio 0.1.2\n");

    ASSERT_OK(install_package(m_tree.layout(), package("0.2.0"), "0.2.0"));
    EXPECT_EQ(m_tree.run_current(), "lumacrest-studio 0.2.0\n");
    EXPECT_EQ(m_tree.entries(), (Names{"0.1.2", "0.2.0", "current"}));
}

TEST_F(PackageInstallTest, KilledInstallAlwaysLeavesAVersionThatStarts) {
    // Many files, so that a kill lands at different steps of the install.
    std::vector<PackageEntry> extra;
    for (int i = 0; i < 400; ++i)
        extra.push_back(
            PackageEntry::file("share/lumacrest-studio/builtin/f" + std::to_string(i), std::string(4000, 'a')));
    for (const int delay_us : {0, 2000, 10000, 20000, 25000, 30000, 35000, 40000, 50000, 100000}) {
        SCOPED_TRACE(delay_us);
        InstallTree tree;
        tree.install("0.1.2");
        const fs::path archive = tree.archive_path("p.tar.gz");
        auto entries = test::studio_package_entries("0.2.0");
        entries.insert(entries.end(), extra.begin(), extra.end());
        test::write_package_archive(archive, entries);
        const InstallLayout layout = tree.layout();

        const pid_t child = ::fork();
        if (child == 0) ::_exit(install_package(layout, archive, "0.2.0") ? 0 : 1);
        std::this_thread::sleep_for(std::chrono::microseconds(delay_us));
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);

        const std::string current = tree.current_target();
        ASSERT_TRUE(current == "0.1.2" || current == "0.2.0") << current;
        EXPECT_EQ(tree.run_current(), "lumacrest-studio " + current + "\n");
        ASSERT_OK(install_package(tree.layout(), archive, "0.2.0"));
        EXPECT_EQ(tree.run_current(), "lumacrest-studio 0.2.0\n");
        EXPECT_EQ(tree.entries(), (Names{"0.1.2", "0.2.0", "current"}));
    }
}

TEST_F(PackageInstallTest, VersionThatIsAlreadyCurrentIsLeftUntouched) {
    const auto installed = install_package(m_tree.layout(), package("0.1.2"), "0.1.2");
    ASSERT_OK(installed);
    EXPECT_EQ(installed->previous_dir, std::nullopt);
    EXPECT_EQ(m_tree.entries(), (Names{"0.1.2", "current"}));
    // The tree's own file, not the package's.
    EXPECT_EQ(file_text(m_tree.root() / "0.1.2/share/lumacrest-studio/builtin/workflows.json"), "{}\n");
}

TEST_F(PackageInstallTest, TheRunningFolderIsNeverReplaced) {
    m_tree.add_version("0.1.1");
    const auto installed = install_package(m_tree.layout_running("0.1.1"), package("0.1.1"), "0.1.1");
    ASSERT_FALSE(installed);
    EXPECT_EQ(installed.error(), StudioError::validation("无法替换正在运行的版本：0.1.1"));
    EXPECT_EQ(file_text(m_tree.root() / "0.1.1/share/lumacrest-studio/builtin/workflows.json"), "{}\n");
    EXPECT_EQ(m_tree.entries(), (Names{"0.1.1", "0.1.2", "current"}));
}

TEST_F(PackageInstallTest, VersionThatIsNoFolderNameIsRefusedFirst) {
    for (const char* version : {"../0.2.0", ".hidden", "current", ""}) {
        const auto installed = install_package(m_tree.layout(), package("0.2.0"), version);
        ASSERT_FALSE(installed) << version;
        EXPECT_EQ(installed.error().kind(), ErrorKind::Validation);
    }
    EXPECT_EQ(m_tree.entries(), (Names{"0.1.2", "current"}));
    EXPECT_FALSE(package_download_path(m_tree.layout(), "a/b"));
}

}  // namespace
}  // namespace lumacrest
