/*
 * Finds the per-user install that a running executable belongs to and tests whether its root takes
 * new entries. Both the layout check and the later query of the current version go through one
 * link resolver, which compares against root as given. Root must therefore be a canonical path, as
 * locate_install_layout returns it.
 */
#include "updater/install_layout.h"

#include "util/file_descriptor.h"
#include "util/files.h"
#include "util/ids.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace lumacrest {

namespace fs = std::filesystem;

namespace {

StudioError not_per_user_install() { return StudioError::validation(std::string(kNotPerUserInstallMessage)); }

StudioError unwritable(const fs::path& root) {
    return StudioError::storage(std::string(kUnwritableInstallPrefix) + path_to_text(root));
}

bool is_plain_folder_name(std::string_view name) {
    return !name.empty() && !name.starts_with('.') && name.find('/') == std::string_view::npos &&
           name.find('\0') == std::string_view::npos && name != kCurrentLinkName;
}

// The folder the link names, when it is a version folder directly in root.
Result<fs::path> version_dir_named_by(const fs::path& root, const fs::path& link) {
    // symlink_status does not follow the link, so a real folder of that name is refused.
    std::error_code ec;
    if (!fs::is_symlink(fs::symlink_status(link, ec))) return fail(not_per_user_install());
    const fs::path target = fs::read_symlink(link, ec);
    if (ec) return fail(not_per_user_install());
    // A relative target counts from the folder that holds the link: "1.2.0" becomes root/1.2.0.
    const fs::path named = target.is_absolute() ? target : root / target;
    // Only the parent is resolved, so a target that is itself a link keeps its own name and fails
    // the directory test below. A target ending in "/" has an empty last name and is refused too.
    const fs::path parent = fs::canonical(named.parent_path(), ec);
    if (ec || parent != root || !is_plain_folder_name(named.filename().native())) return fail(not_per_user_install());
    if (!fs::is_directory(fs::symlink_status(named, ec))) return fail(not_per_user_install());
    return root / named.filename();
}

}  // namespace

Result<void> check_version_folder_name(std::string_view version) {
    if (!is_plain_folder_name(version))
        return fail(StudioError::validation("更新版本号不能用作文件夹名：" + std::string(version)));
    return {};
}

Result<InstallLayout> locate_install_layout(const fs::path& running_executable) {
    std::error_code ec;
    // Starting through the current link resolves to the real version folder, so the names below
    // are those on disk.
    const fs::path executable = fs::canonical(running_executable, ec);
    if (ec) return fail(not_per_user_install());
    const fs::path bin = executable.parent_path();
    const fs::path version_dir = bin.parent_path();
    const fs::path root = version_dir.parent_path();
    if (executable.filename() != fs::path(kInstalledExecutable).filename() || bin.filename() != "bin" ||
        !is_plain_folder_name(version_dir.filename().native()) || root == version_dir)
        return fail(not_per_user_install());
    // Only success matters here: the link may already name another version than the running one,
    // as after an install that awaits its restart.
    TRY(version_dir_named_by(root, root / kCurrentLinkName));
    return InstallLayout{.root = root, .running_version_dir = version_dir};
}

Result<void> ensure_install_root_writable(const fs::path& root) {
    if (::access(root.c_str(), W_OK | X_OK) != 0) return fail(unwritable(root));
    // access(2) answers for the modes alone; a read-only mount or an immutable folder shows only
    // when something is made there.
    const fs::path probe = root / (std::string(kWriteProbePrefix) + new_id(""));
    // O_EXCL makes the open fail on an existing name, so the unlink below removes only a file made
    // here.
    FileDescriptor file(::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
    if (!file.is_open()) return fail(unwritable(root));
    file = FileDescriptor();
    if (::unlink(probe.c_str()) != 0) return fail(unwritable(root));
    return {};
}

Result<fs::path> current_version_dir(const fs::path& root) {
    return version_dir_named_by(root, root / kCurrentLinkName);
}

fs::path current_executable(const InstallLayout& layout) {
    return layout.root / kCurrentLinkName / kInstalledExecutable;
}

}  // namespace lumacrest
