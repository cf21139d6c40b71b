#pragma once

// The restart the page asks for after an update is installed: once the window's loop has ended,
// the process becomes the installed current version with the arguments it was started with.

#include <filesystem>
#include <optional>

namespace lumacrest {

// The install's current version when this process runs from a per-user install, else this
// process's own executable (/proc/self/exe).
std::filesystem::path restart_executable(const std::optional<std::filesystem::path>& running_executable);

// Replaces this process with the executable, argv kept. Every open descriptor but the standard
// three is closed on the way, the data root's lock among them, so the new process takes the lock
// over; running job threads end here, and the next start repairs their jobs. Comes back only when
// the exec failed, with errno set.
void exec_restart(const std::filesystem::path& executable, int argc, char** argv);

}  // namespace lumacrest
