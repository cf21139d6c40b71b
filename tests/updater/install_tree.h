#pragma once

#include "support/temp_dir.h"
#include "updater/install_layout.h"

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace lumacrest::test {

// A per-user install in a temporary home: <home>/.local/opt/lumacrest with version folders whose
// bin/lumacrest-studio is a shell script that prints "lumacrest-studio {version}".
class InstallTree {
public:
    InstallTree();

    const std::filesystem::path& home() const { return m_home.path(); }
    const std::filesystem::path& root() const { return m_root; }
    std::filesystem::path archive_path(std::string_view name) const { return m_home.path() / std::string(name); }

    // Writes the version folder as scripts/install would.
    void add_version(std::string_view version);
    void point_current_at(std::string_view version);
    // add_version and point_current_at.
    void install(std::string_view version);

    // The layout as a studio started through current finds it.
    InstallLayout layout() const;
    // The layout of a studio running from that version's folder.
    InstallLayout layout_running(std::string_view version) const;

    // The text of the current link.
    std::string current_target() const;
    // What <root>/current/bin/lumacrest-studio prints when it is started.
    std::string run_current() const;
    // Sorted names in root, hidden ones and the link included.
    std::vector<std::string> entries() const;

private:
    TempDir m_home;
    std::filesystem::path m_root;
};

}  // namespace lumacrest::test
