#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace lumacrest::test {

// One entry of a package archive made for a test, any shape an archive can hold.
struct PackageEntry {
    enum class Kind { File, Folder, Symlink, Hardlink, CharDevice, Fifo };

    std::string path;
    Kind kind = Kind::File;
    std::string content;  // of a file
    std::string target;   // of a symbolic or hard link
    unsigned mode = 0644;

    static PackageEntry file(std::string path, std::string content, unsigned mode = 0644);
    static PackageEntry folder(std::string path);
    static PackageEntry symlink(std::string path, std::string target);
    static PackageEntry hardlink(std::string path, std::string target);
    static PackageEntry device(std::string path);
    static PackageEntry fifo(std::string path);
};

// Writes the entries, in order, as a gzip-compressed tar archive (pax format) with libarchive.
void write_package_archive(const std::filesystem::path& file, const std::vector<PackageEntry>& entries);

// What a release package of the studio holds: bin/lumacrest-studio, a shell script that prints
// "lumacrest-studio {version}", and a built-in data file under share/lumacrest-studio/builtin.
std::vector<PackageEntry> studio_package_entries(std::string_view version);

}  // namespace lumacrest::test
