/*
 * Tests how the updater finds a per-user install from the path of the running executable, which
 * layouts and version names it refuses, and what happens when the install root cannot be written.
 * The tests shape an InstallTree on disk and then hand paths from it to the code. The refused
 * layouts form a table of functions run by one parameterised test. The unwritable root needs a
 * user bound by folder modes, so under root that check runs in a forked child.
 */
#include "updater/install_layout.h"

#include "install_tree.h"
#include "support/assertions.h"
#include "support/case_names.h"
#include "updater/package_install.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <functional>

namespace lumacrest {
namespace {

namespace fs = std::filesystem;
using test::InstallTree;

TEST(InstallLayoutTest, FoundThroughCurrentAndThroughTheVersionFolder) {
    InstallTree tree;
    tree.install("0.1.2");
    // The expected paths are compared as they are spelled, so links in the temporary folder's own
    // path are resolved first.
    const fs::path root = fs::canonical(tree.root());
    const InstallLayout expected{.root = root, .running_version_dir = root / "0.1.2"};
    EXPECT_EQ(tree.layout(), expected);
    EXPECT_EQ(tree.layout_running("0.1.2"), expected);
    // The executable is named through current and not through the version folder, so the path
    // follows the link when an update moves it.
    EXPECT_EQ(current_executable(expected), root / "current" / "bin" / "lumacrest-studio");
}

TEST(InstallLayoutTest, RunningVersionMayDifferFromCurrent) {
    // A studio that installed an update and has not restarted yet.
    InstallTree tree;
    // add_version makes only the folder; current points at the version given to install.
    tree.add_version("0.1.1");
    tree.install("0.1.2");
    const InstallLayout layout = tree.layout_running("0.1.1");
    EXPECT_EQ(layout.running_version_dir, fs::canonical(tree.root()) / "0.1.1");
    EXPECT_EQ(current_version_dir(layout.root), layout.root / "0.1.2");
}

struct NotPerUserCase {
    const char* name;
    // Shapes the tree and answers the path the studio runs from.
    std::function<fs::path(InstallTree&)> running_from;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name instead of the raw
// bytes of the struct.
void PrintTo(const NotPerUserCase& c, std::ostream* out) { *out << c.name; }

// Only builds the path and does not look at the disk, so it can also name an executable that does
// not exist.
fs::path executable_of(const InstallTree& tree, const std::string& version) {
    return tree.root() / version / "bin" / "lumacrest-studio";
}

// The stream does not create folders, so they are made first. It is a temporary, so the file is
// closed and on disk when the function returns.
void touch(const fs::path& path) {
    fs::create_directories(path.parent_path());
    std::ofstream(path) << "#!/bin/sh\n";
}

// Where a case calls install, current is good and the running path is what is wrong. The other
// cases have a missing or unsuitable current link.
const std::vector<NotPerUserCase> kNotPerUser = {
    {"BuildTree",
     [](InstallTree& tree) {
         tree.install("0.1.2");
         touch(tree.home() / "build" / "src" / "shell" / "lumacrest-studio");
         return tree.home() / "build" / "src" / "shell" / "lumacrest-studio";
     }},
    {"BuildTreeWithABinFolder",
     [](InstallTree& tree) {
         // The path ends in bin/lumacrest-studio just like an installed one, so the ending alone
         // cannot decide; there is no current link beside the "out" folder.
         touch(tree.home() / "build" / "out" / "bin" / "lumacrest-studio");
         return tree.home() / "build" / "out" / "bin" / "lumacrest-studio";
     }},
    {"OtherExecutableName",
     [](InstallTree& tree) {
         tree.install("0.1.2");
         touch(tree.root() / "0.1.2" / "bin" / "studio");
         return tree.root() / "0.1.2" / "bin" / "studio";
     }},
    {"NotInBin",
     [](InstallTree& tree) {
         tree.install("0.1.2");
         touch(tree.root() / "0.1.2" / "lumacrest-studio");
         return tree.root() / "0.1.2" / "lumacrest-studio";
     }},
    {"NoCurrentLink",
     [](InstallTree& tree) {
         tree.add_version("0.1.2");
         return executable_of(tree, "0.1.2");
     }},
    {"CurrentIsAFolder",
     [](InstallTree& tree) {
         tree.add_version("0.1.2");
         fs::create_directories(tree.root() / "current");
         return executable_of(tree, "0.1.2");
     }},
    {"CurrentNamesNothing",
     [](InstallTree& tree) {
         tree.add_version("0.1.2");
         // The link dangles, as no 0.9.9 folder was added.
         tree.point_current_at("0.9.9");
         return executable_of(tree, "0.1.2");
     }},
    {"CurrentLeavesTheRoot",
     [](InstallTree& tree) {
         tree.add_version("0.1.2");
         // The target exists and has a proper version name, so only its place outside the root is
         // wrong.
         fs::create_directories(tree.home() / "elsewhere" / "0.1.2");
         fs::create_symlink(tree.home() / "elsewhere" / "0.1.2", tree.root() / "current");
         return executable_of(tree, "0.1.2");
     }},
    {"CurrentNamesAHiddenFolder",
     [](InstallTree& tree) {
         tree.add_version(".staging-0.2.0-abc");
         // Link and running path agree here; what is wrong is the leading dot of the folder they
         // share.
         tree.point_current_at(".staging-0.2.0-abc");
         return executable_of(tree, ".staging-0.2.0-abc");
     }},
    {"RunningFromAStagingFolder",
     [](InstallTree& tree) {
         tree.install("0.1.2");
         tree.add_version(".staging-0.2.0-abc");
         return executable_of(tree, ".staging-0.2.0-abc");
     }},
    {"ExecutableMissing",
     [](InstallTree& tree) {
         tree.install("0.1.2");
         // Version 0.3.0 was never added, so the path names nothing although the install itself is
         // good.
         return executable_of(tree, "0.3.0");
     }},
};

class NotPerUserInstallTest : public ::testing::TestWithParam<NotPerUserCase> {};

TEST_P(NotPerUserInstallTest, IsRefusedWithTheInstallHint) {
    InstallTree tree;
    const fs::path executable = GetParam().running_from(tree);
    const auto layout = locate_install_layout(executable);
    ASSERT_FALSE(layout);
    // Compares the whole error, so both the kind and the message must match.
    EXPECT_EQ(layout.error(), StudioError::validation(std::string(kNotPerUserInstallMessage)));
}

INSTANTIATE_TEST_SUITE_P(Layouts, NotPerUserInstallTest, ::testing::ValuesIn(kNotPerUser), test::case_name);

TEST(VersionFolderNameTest, PlainNamesOnly) {
    for (const std::string version : {"0.2.0", "v1.0.0-beta.1+build.5", "2024.1"})
        EXPECT_OK(check_version_folder_name(version));
    // The names cover the empty string, the dot folders, a hidden folder, path separators and the
    // name of the link itself. The last one needs its length of 3, or the string would end at the
    // NUL and become the plain name "1".
    const std::vector<std::string> refused{"",    ".",    "..",      ".staging-1",
                                           "a/b", "../x", "current", std::string("1\0b", 3)};
    for (const auto& version : refused) {
        const auto checked = check_version_folder_name(version);
        ASSERT_FALSE(checked) << version;
        EXPECT_EQ(checked.error().kind(), ErrorKind::Validation);
    }
}

// Runs `check` as a user whom the folder modes bind. Root passes every mode check, so as root it
// runs in a child process switched to the user "nobody"; the answer comes back through a pipe.
std::string run_bound_by_modes(const std::function<std::string()>& check) {
    if (::geteuid() != 0) return check();
    int channel[2];
    if (::pipe(channel) != 0) return "(no pipe)";
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(channel[0]);
        // The group goes first: once the process has given up root through setuid it may no longer
        // change its group.
        if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(2);
        const std::string answer = check();
        // A short write counts as a failure. The child leaves through _exit so that it neither
        // returns into the test nor runs destructors and exit handlers copied from the parent.
        const bool sent = ::write(channel[1], answer.data(), answer.size()) == static_cast<ssize_t>(answer.size());
        ::_exit(sent ? 0 : 3);
    }
    ::close(channel[1]);
    // The parent has closed its copy of the write end, so reading ends when the child is gone.
    // Reading comes before waitpid because a child blocked on a full pipe would never exit.
    std::string answer;
    char buffer[512];
    for (ssize_t n; (n = ::read(channel[0], buffer, sizeof buffer)) > 0;)
        answer.append(buffer, static_cast<std::size_t>(n));
    ::close(channel[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    // Status 2 means the user switch failed and 3 that the answer was not sent in full; death by a
    // signal fails here too.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "child status " << status;
    return answer;
}

TEST(InstallRootTest, UnwritableRootIsRefused) {
    InstallTree tree;
    tree.install("0.1.2");
    const fs::path root = fs::canonical(tree.root());
    if (::geteuid() == 0) {
        // The child runs as nobody: it must reach the root through the home's own folders (and
        // nothing above the home is touched), and it owns the root but may not write there.
        const fs::path home = fs::canonical(tree.home());
        // Climbs from the root's parent and stops after the home itself, whose own parent no
        // longer starts with the home's path.
        for (fs::path folder = root.parent_path(); folder.native().starts_with(home.native());
             folder = folder.parent_path())
            ASSERT_EQ(::chmod(folder.c_str(), 0755), 0) << folder;
        ASSERT_EQ(::chown(root.c_str(), 65534, 65534), 0);
    }
    // Mode 0500 lets the owner list and enter the root but not create anything in it.
    ASSERT_EQ(::chmod(root.c_str(), 0500), 0);
    const std::string expected = std::string(kUnwritableInstallPrefix) + root.native();
    // The results come back as text because only bytes cross the pipe; a failed expectation inside
    // the child would be lost with it.
    const std::string answers = run_bound_by_modes([&] {
        const auto layout = locate_install_layout(root / "current" / "bin" / "lumacrest-studio");
        if (!layout) return "layout: " + layout.error().message();
        const auto writable = ensure_install_root_writable(layout->root);
        // The archive does not exist, so getting the storage error for the root shows that the
        // root is refused before the package matters.
        const auto installed = install_package(*layout, root / "unused.tar.gz", "0.2.0");
        return (writable ? std::string("writable") : writable.error().to_string()) + "\n" +
               (installed ? std::string("installed") : installed.error().to_string());
    });
    const std::string shown = StudioError::storage(expected).to_string();
    EXPECT_EQ(answers, shown + "\n" + shown);
    // The refused install has left the current link where it was.
    EXPECT_EQ(tree.current_target(), "0.1.2");
}

TEST(InstallRootTest, WritableRootPassesAndKeepsNoProbe) {
    InstallTree tree;
    tree.install("0.1.2");
    ASSERT_OK(ensure_install_root_writable(tree.root()));
    // The full listing is compared, so a probe file left in the root would fail the test.
    EXPECT_EQ(tree.entries(), (std::vector<std::string>{"0.1.2", "current"}));
}

}  // namespace
}  // namespace lumacrest
