#pragma once

#include "error/result.h"

#include <filesystem>
#include <string_view>

namespace lumacrest {

// The per-user install: <root>/<version>/bin/lumacrest-studio for every kept version, and
// <root>/current, a symbolic link naming the version that starts.
inline constexpr std::string_view kCurrentLinkName = "current";
inline constexpr std::string_view kInstalledExecutable = "bin/lumacrest-studio";
inline constexpr std::string_view kNotPerUserInstallMessage =
    "当前运行的副本不是按用户安装的版本，无法自动更新，请使用 scripts/install 安装";
inline constexpr std::string_view kUnwritableInstallPrefix = "当前安装位置不可写：";
// The probe file that the writable check makes and removes at once.
inline constexpr std::string_view kWriteProbePrefix = ".write-probe-";

struct InstallLayout {
    std::filesystem::path root;
    // The version folder the running executable belongs to.
    std::filesystem::path running_version_dir;
    bool operator==(const InstallLayout&) const = default;
};

// The install the running executable belongs to: it must be <root>/<version>/bin/lumacrest-studio
// (symbolic links resolved) with <root>/current a symbolic link naming a version folder in root.
// Anything else (a build tree, a copy elsewhere) is the Validation error kNotPerUserInstallMessage.
Result<InstallLayout> locate_install_layout(const std::filesystem::path& running_executable);

// The root must take new entries: access(2) says so and a probe file can be made and removed.
// Otherwise the Storage error "当前安装位置不可写：{root}".
Result<void> ensure_install_root_writable(const std::filesystem::path& root);

// A version text names a folder of the root: not empty, no "/" or NUL, not starting with "."
// (which also excludes "." and ".."), and not the current link's name.
Result<void> check_version_folder_name(std::string_view version);

// The version folder that <root>/current names now.
Result<std::filesystem::path> current_version_dir(const std::filesystem::path& root);

// What a restart starts: <root>/current/bin/lumacrest-studio.
std::filesystem::path current_executable(const InstallLayout& layout);

}  // namespace lumacrest
