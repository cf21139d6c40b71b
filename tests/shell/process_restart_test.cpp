// The restart after an update: which executable the process becomes, and that nothing it held
// open, a lock least of all, stays open in the process it becomes.

#include "shell/process_restart.h"

#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <set>
#include <thread>

namespace lumacrest {
namespace {

namespace fs = std::filesystem;

TEST(RestartExecutableTest, AnInstalledStudioRestartsAsTheCurrentVersion) {
    test::TempDir home;
    const fs::path root = home / ".local/opt/lumacrest";
    for (const char* version : {"0.1.2", "0.1.3"}) {
        fs::create_directories(root / version / "bin");
        std::ofstream(root / version / "bin" / "lumacrest-studio") << "#!/bin/sh\n";
    }
    fs::create_directory_symlink("0.1.3", root / "current");

    // The old version runs on while current already names the new one.
    EXPECT_EQ(restart_executable(root / "0.1.2" / "bin" / "lumacrest-studio"), root / "current/bin/lumacrest-studio");

    const fs::path build = home / "build" / "bin" / "lumacrest-studio";
    fs::create_directories(build.parent_path());
    std::ofstream(build) << "#!/bin/sh\n";
    EXPECT_EQ(restart_executable(build), "/proc/self/exe") << "a build tree starts itself again";
    EXPECT_EQ(restart_executable(std::nullopt), "/proc/self/exe");
}

std::set<std::string> open_descriptors(pid_t pid) {
    std::set<std::string> fds;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ec))
        fds.insert(entry.path().filename().string());
    return fds;
}

TEST(ExecRestartTest, TheNewProgramHoldsNoDescriptorAndNoLockOfTheOldProcess) {
    test::TempDir dir;
    const fs::path lock_file = dir / "studio.lock";
    const fs::path sleep_program = fs::canonical("/bin/sleep");

    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Opened without close-on-exec, as a library might: the restart must not pass it on.
        const int fd = ::open(lock_file.c_str(), O_RDWR | O_CREAT, 0644);
        if (fd < 0 || ::flock(fd, LOCK_EX) != 0) ::_exit(2);
        char arg0[] = "sleep";
        char arg1[] = "10";
        char* argv[] = {arg0, arg1, nullptr};
        exec_restart(sleep_program, 2, argv);
        ::_exit(3);
    }

    // The same process, now the new program.
    const fs::path exe = "/proc/" + std::to_string(child) + "/exe";
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    std::error_code ec;
    while (fs::read_symlink(exe, ec) != sleep_program && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    const std::set<std::string> descriptors = open_descriptors(child);

    const int fd = ::open(lock_file.c_str(), O_RDWR | O_CLOEXEC);
    const bool locked = fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    if (fd >= 0) ::close(fd);
    int status = 0;
    const bool still_running = ::waitpid(child, &status, WNOHANG) == 0;
    ::kill(child, SIGKILL);
    ::waitpid(child, &status, 0);

    EXPECT_TRUE(still_running) << "the restarted program ended early";
    EXPECT_EQ(descriptors, (std::set<std::string>{"0", "1", "2"}));
    EXPECT_TRUE(locked) << "the old process's lock is still held after the exec";
}

}  // namespace
}  // namespace lumacrest
