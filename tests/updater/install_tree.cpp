/*
 * Builds a small install on disk for updater tests and reads back its state. Version folders and
 * one symlink share a root inside a temporary home, and the link has to name an added version
 * before a program can be started through it. Both layout methods hand a path to
 * locate_install_layout, while the other readers look at the link text, the folder listing and the
 * program's output directly.
 */
#include "install_tree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <fstream>
#include <memory>

namespace lumacrest::test {

namespace fs = std::filesystem;

namespace {

void write_text(const fs::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
}

}  // namespace

InstallTree::InstallTree() : m_root(m_home.path() / ".local" / "opt" / "lumacrest") { fs::create_directories(m_root); }

void InstallTree::add_version(std::string_view version) {
    const fs::path folder = m_root / std::string(version);
    fs::create_directories(folder / "bin");
    fs::create_directories(folder / "share" / "lumacrest-studio" / "builtin");
    write_text(folder / "bin" / "lumacrest-studio", "#!/bin/sh\necho lumacrest-studio " + std::string(version) + "\n");
    fs::permissions(folder / "bin" / "lumacrest-studio", fs::perms(0755));
    write_text(folder / "share" / "lumacrest-studio" / "builtin" / "workflows.json", "{}\n");
}

void InstallTree::point_current_at(std::string_view version) {
    const fs::path link = m_root / std::string(kCurrentLinkName);
    // create_symlink fails when the name is taken, so the old link goes first. remove deletes the
    // link itself, not the version folder behind it, and does nothing when there is no link yet.
    fs::remove(link);
    // The target is the bare version name, which resolves against the root the link lies in.
    fs::create_symlink(std::string(version), link);
}

void InstallTree::install(std::string_view version) {
    add_version(version);
    point_current_at(version);
}

InstallLayout InstallTree::layout() const {
    auto layout = locate_install_layout(m_root / std::string(kCurrentLinkName) / std::string(kInstalledExecutable));
    EXPECT_TRUE(layout) << layout.error().debug_string();
    return layout.value_or(InstallLayout{});
}

InstallLayout InstallTree::layout_running(std::string_view version) const {
    auto layout = locate_install_layout(m_root / std::string(version) / std::string(kInstalledExecutable));
    EXPECT_TRUE(layout) << layout.error().debug_string();
    return layout.value_or(InstallLayout{});
}

std::string InstallTree::current_target() const {
    std::error_code ec;
    // With ec a missing link does not throw; the answer is then an empty string.
    return fs::read_symlink(m_root / std::string(kCurrentLinkName), ec).native();
}

std::string InstallTree::run_current() const {
    const fs::path executable = m_root / std::string(kCurrentLinkName) / std::string(kInstalledExecutable);
    // The deleter pclose waits for the shell once the output is read, and 2>&1 puts error text
    // into the same answer.
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(("'" + executable.native() + "' 2>&1").c_str(), "r"), ::pclose);
    if (!pipe) return "(not started)";
    std::string output;
    std::array<char, 256> buffer{};
    while (std::fgets(buffer.data(), buffer.size(), pipe.get())) output += buffer.data();
    return output;
}

std::vector<std::string> InstallTree::entries() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(m_root)) names.push_back(entry.path().filename().native());
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace lumacrest::test
