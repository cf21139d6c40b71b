#include "updater/package_install.h"

#include "updater/package_extraction.h"
#include "util/file_descriptor.h"
#include "util/files.h"
#include "util/ids.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <system_error>

namespace lumacrest {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kStagingPrefix = ".staging-";
constexpr std::string_view kDownloadPrefix = ".download-";
constexpr std::string_view kLinkPrefix = ".current-";

StudioError install_failed(int err) {
    return StudioError::storage("无法安装更新：" + StudioError::from_errno(err).message());
}

bool is_leftover_name(std::string_view name) {
    for (const std::string_view prefix : {kStagingPrefix, kDownloadPrefix, kLinkPrefix, kWriteProbePrefix})
        if (name.starts_with(prefix)) return true;
    return false;
}

void remove_tree_quietly(const fs::path& path) {
    std::error_code ec;
    fs::remove_all(path, ec);
}

// A new folder of mode 0700 in the root whose name nobody else uses.
Result<fs::path> make_staging_folder(const fs::path& root, std::string_view version) {
    std::string pattern = (root / (std::string(kStagingPrefix) + std::string(version) + "-XXXXXX")).native();
    if (!::mkdtemp(pattern.data())) return fail(install_failed(errno));
    return fs::path(pattern);
}

// The package's executable: a regular file (not a link) in a real bin folder, made executable.
Result<void> prepare_executable(const fs::path& tree) {
    const fs::path executable(kInstalledExecutable);
    const FileDescriptor bin(
        ::open((tree / executable.parent_path()).c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    struct stat info {};
    if (!bin.is_open() || ::fstatat(bin.get(), executable.filename().c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0 ||
        !S_ISREG(info.st_mode))
        return fail(StudioError::validation("更新包中缺少可执行文件 " + std::string(kInstalledExecutable)));
    if (::fchmodat(bin.get(), executable.filename().c_str(), 0755, 0) != 0) return fail(install_failed(errno));
    return {};
}

Result<fs::path> extract_into_staging(const fs::path& root, const fs::path& archive, std::string_view version) {
    const fs::path staging = TRY(make_staging_folder(root, version));
    auto prepared = extract_package_archive(archive, staging);
    if (prepared) prepared = prepare_executable(staging);
    // The folder becomes a version folder, readable like the others.
    if (prepared && ::chmod(staging.c_str(), 0755) != 0) prepared = fail(install_failed(errno));
    if (!prepared) {
        remove_tree_quietly(staging);
        return fail(std::move(prepared).error());
    }
    return staging;
}

// Renames the staging folder to the version folder. An earlier folder of that version (one left
// by an install that stopped before the swap) is moved aside first and removed afterwards.
Result<void> move_into_place(const fs::path& root, const fs::path& staging, const fs::path& target) {
    std::error_code ec;
    const bool exists = fs::symlink_status(target, ec).type() != fs::file_type::not_found;
    fs::path aside;
    if (exists) {
        aside = root / (std::string(kStagingPrefix) + "replaced-" + new_id(""));
        if (::rename(target.c_str(), aside.c_str()) != 0) return fail(install_failed(errno));
    }
    if (::rename(staging.c_str(), target.c_str()) != 0) return fail(install_failed(errno));
    if (exists) remove_tree_quietly(aside);
    return {};
}

// Points current at the version: a new link under a temporary name, renamed over current, so
// current names either the old version or the new one at every moment.
Result<void> swap_current_link(int root_fd, std::string_view version) {
    const std::string temporary = std::string(kLinkPrefix) + new_id("");
    if (::symlinkat(std::string(version).c_str(), root_fd, temporary.c_str()) != 0) return fail(install_failed(errno));
    const std::string current(kCurrentLinkName);
    if (::renameat(root_fd, temporary.c_str(), root_fd, current.c_str()) != 0) {
        const int err = errno;
        ::unlinkat(root_fd, temporary.c_str(), 0);
        return fail(install_failed(err));
    }
    // The rename itself lasts only once the root folder's entries reach the disk.
    if (::fsync(root_fd) != 0) return fail(install_failed(errno));
    return {};
}

bool holds_installed_executable(const fs::path& folder) {
    std::error_code ec;
    return fs::is_regular_file(fs::symlink_status(folder / kInstalledExecutable, ec));
}

// Every version folder but the ones to keep goes.
void remove_other_versions(const fs::path& root, const std::array<fs::path, 3>& keep) {
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(root, ec)) {
        const std::string name = entry.path().filename().native();
        if (name.starts_with('.') || name == kCurrentLinkName) continue;
        if (std::find(keep.begin(), keep.end(), entry.path()) != keep.end()) continue;
        std::error_code status_ec;
        if (!fs::is_directory(entry.symlink_status(status_ec)) || !holds_installed_executable(entry.path())) continue;
        remove_tree_quietly(entry.path());
    }
}

}  // namespace

Result<fs::path> package_download_path(const InstallLayout& layout, std::string_view version) {
    TRY(check_version_folder_name(version));
    return layout.root / (std::string(kDownloadPrefix) + std::string(version) + "-" + new_id("") + ".tar.gz");
}

void remove_install_leftovers(const fs::path& root, const fs::path& keep) {
    const fs::path kept = keep.lexically_normal();
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(root, ec)) {
        if (!is_leftover_name(entry.path().filename().native()) || entry.path().lexically_normal() == kept) continue;
        remove_tree_quietly(entry.path());
    }
}

Result<InstalledVersion> install_package(const InstallLayout& layout, const fs::path& archive,
                                         std::string_view version) {
    TRY(check_version_folder_name(version));
    const fs::path& root = layout.root;
    TRY(ensure_install_root_writable(root));
    const fs::path previous = TRY(current_version_dir(root));
    const fs::path target = root / std::string(version);
    if (previous == target) return InstalledVersion{.version_dir = target, .previous_dir = std::nullopt};
    if (target == layout.running_version_dir)
        return fail(StudioError::validation("无法替换正在运行的版本：" + std::string(version)));

    remove_install_leftovers(root, archive);
    const fs::path staging = TRY(extract_into_staging(root, archive, version));
    if (auto placed = move_into_place(root, staging, target); !placed) {
        remove_tree_quietly(staging);
        return fail(std::move(placed).error());
    }

    const FileDescriptor root_fd(::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!root_fd.is_open()) return fail(install_failed(errno));
    // The new files must be on disk before current names them, or a crash could leave current
    // naming empty files.
    if (::syncfs(root_fd.get()) != 0) return fail(install_failed(errno));
    TRY(swap_current_link(root_fd.get(), version));

    remove_other_versions(root, {target, previous, layout.running_version_dir});
    return InstalledVersion{.version_dir = target, .previous_dir = previous};
}

}  // namespace lumacrest
