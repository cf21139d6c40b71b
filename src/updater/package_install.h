#pragma once

#include "error/result.h"
#include "updater/install_layout.h"

#include <filesystem>
#include <optional>
#include <string_view>

namespace lumacrest {

struct InstalledVersion {
    // <root>/<version>, which current names now.
    std::filesystem::path version_dir;
    // What current named before, kept for going back; none when current already named the version
    // and nothing changed.
    std::optional<std::filesystem::path> previous_dir;
};

// A path in the install root to download the version's package to; nothing is there yet. It is
// on the root's file system, and a later install's clean-up removes it if it is left behind.
Result<std::filesystem::path> package_download_path(const InstallLayout& layout, std::string_view version);

// Removes what earlier installs that did not finish left in the root (staging folders, temporary
// links, probe files, downloaded packages), all but `keep`. Failures only leave things behind.
void remove_install_leftovers(const std::filesystem::path& root, const std::filesystem::path& keep = {});

// Installs the package (a gzip-compressed tar archive with bin/lumacrest-studio and share/... at
// its top, already verified by the caller) as <root>/<version> and points current at it:
// leftovers are cleaned first; the archive is extracted into a fresh staging folder in the root
// (see extract_package_archive) and must hold bin/lumacrest-studio as a regular file, which is made
// executable; the staging folder is renamed to <root>/<version>, replacing an earlier folder of
// that version unless that one is running; the data is flushed to disk; then current is swapped
// atomically (a new link renamed over it) and the root's entry flushed. Until that rename the old
// current stands, whatever fails or stops the process. Afterwards the new version, the previous one
// and the running one are kept and every other version folder is removed. A version that current
// already names is left untouched and answered at once.
Result<InstalledVersion> install_package(const InstallLayout& layout, const std::filesystem::path& archive,
                                         std::string_view version);

}  // namespace lumacrest
