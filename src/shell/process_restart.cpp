/*
 * Picks the executable for a restart and replaces the process with it. Before the exec, buffered
 * output is flushed and inherited descriptors are marked to close, so nothing is closed yet if the
 * exec fails.
 */
#include "shell/process_restart.h"

#include "updater/install_layout.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace lumacrest {

namespace {

// Marks every descriptor above the standard three close-on-exec, whoever opened it.
void close_descriptors_on_exec() {
    DIR* fds = ::opendir("/proc/self/fd");
    if (!fds) return;
    const int own = ::dirfd(fds);
    while (const dirent* entry = ::readdir(fds)) {
        char* end = nullptr;
        const long fd = std::strtol(entry->d_name, &end, 10);
        // Skips "." and "..", which are not numbers, the standard three, and the listing's own
        // descriptor, which is closed below.
        if (end == entry->d_name || *end != '\0' || fd <= 2 || fd == own) continue;
        // The flags are read first so that others are kept; a negative result means the descriptor
        // has been closed since it was listed.
        const int flags = ::fcntl(static_cast<int>(fd), F_GETFD);
        if (flags >= 0) ::fcntl(static_cast<int>(fd), F_SETFD, flags | FD_CLOEXEC);
    }
    ::closedir(fds);
}

}  // namespace

std::filesystem::path restart_executable(const std::optional<std::filesystem::path>& running_executable) {
    if (running_executable)
        if (const auto layout = locate_install_layout(*running_executable)) return current_executable(*layout);
    return "/proc/self/exe";
}

void exec_restart(const std::filesystem::path& executable, int argc, char** argv) {
    // The exec discards stdio's buffers, so unwritten output would be lost.
    std::fflush(stdout);
    std::fflush(stderr);
    close_descriptors_on_exec();
    std::vector<char*> arguments(argv, argv + argc);
    // An empty argument list still gets a program name, and execv needs the closing null.
    if (arguments.empty()) arguments.push_back(const_cast<char*>(executable.c_str()));
    arguments.push_back(nullptr);
    ::execv(executable.c_str(), arguments.data());
}

}  // namespace lumacrest
