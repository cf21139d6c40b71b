/*
 * Writes gzip-compressed tar archives for tests from an in-memory list of entries, so that links,
 * devices and pipes can be archived without existing on disk. The factories fill a PackageEntry
 * with the mode and target that fit its kind, and write_package_archive turns each one into a
 * libarchive header, followed by data for files. A libarchive failure goes through check and
 * leaves as a std::runtime_error, while the unique_ptr deleters free the handles.
 */
#include "support/package_archive.h"

#include <archive.h>
#include <archive_entry.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <memory>
#include <stdexcept>

namespace lumacrest::test {

namespace {

struct ArchiveWriteFree {
    void operator()(archive* writer) const { archive_write_free(writer); }
};
struct EntryFree {
    void operator()(archive_entry* entry) const { archive_entry_free(entry); }
};

// Only ARCHIVE_OK passes, so a mere libarchive warning throws too. The error string may be null,
// which must not reach a string concatenation, hence the "?".
void check(int status, archive* writer, const char* what) {
    if (status != ARCHIVE_OK)
        throw std::runtime_error(std::string("package archive: ") + what + ": " +
                                 (archive_error_string(writer) ? archive_error_string(writer) : "?"));
}

// A hard link has no type of its own here: the link target set on the entry marks it, so it shares
// the regular type with File.
mode_t file_type_of(PackageEntry::Kind kind) {
    switch (kind) {
    case PackageEntry::Kind::Folder: return AE_IFDIR;
    case PackageEntry::Kind::Symlink: return AE_IFLNK;
    case PackageEntry::Kind::CharDevice: return AE_IFCHR;
    case PackageEntry::Kind::Fifo: return AE_IFIFO;
    case PackageEntry::Kind::File:
    case PackageEntry::Kind::Hardlink: break;
    }
    return AE_IFREG;
}

}  // namespace

PackageEntry PackageEntry::file(std::string path, std::string content, unsigned mode) {
    return {.path = std::move(path), .kind = Kind::File, .content = std::move(content), .target = {}, .mode = mode};
}
PackageEntry PackageEntry::folder(std::string path) {
    return {.path = std::move(path), .kind = Kind::Folder, .content = {}, .target = {}, .mode = 0755};
}
PackageEntry PackageEntry::symlink(std::string path, std::string target) {
    return {.path = std::move(path), .kind = Kind::Symlink, .content = {}, .target = std::move(target), .mode = 0777};
}
PackageEntry PackageEntry::hardlink(std::string path, std::string target) {
    return {.path = std::move(path), .kind = Kind::Hardlink, .content = {}, .target = std::move(target), .mode = 0644};
}
PackageEntry PackageEntry::device(std::string path) {
    return {.path = std::move(path), .kind = Kind::CharDevice, .content = {}, .target = {}, .mode = 0600};
}
PackageEntry PackageEntry::fifo(std::string path) {
    return {.path = std::move(path), .kind = Kind::Fifo, .content = {}, .target = {}, .mode = 0600};
}

void write_package_archive(const std::filesystem::path& file, const std::vector<PackageEntry>& entries) {
    std::unique_ptr<archive, ArchiveWriteFree> writer(archive_write_new());
    archive* w = writer.get();
    // The filter and the format have to be chosen before the archive is opened.
    check(archive_write_add_filter_gzip(w), w, "gzip");
    check(archive_write_set_format_pax_restricted(w), w, "pax");
    check(archive_write_open_filename(w, file.c_str()), w, "open");
    for (const auto& item : entries) {
        std::unique_ptr<archive_entry, EntryFree> entry(archive_entry_new());
        archive_entry* e = entry.get();
        archive_entry_set_pathname(e, item.path.c_str());
        archive_entry_set_filetype(e, file_type_of(item.kind));
        archive_entry_set_perm(e, item.mode);
        // A fixed time instead of the clock keeps the entry headers the same from run to run.
        archive_entry_set_mtime(e, 1700000000, 0);
        if (item.kind == PackageEntry::Kind::Symlink) archive_entry_set_symlink(e, item.target.c_str());
        if (item.kind == PackageEntry::Kind::Hardlink) archive_entry_set_hardlink(e, item.target.c_str());
        // Major 1, minor 3 is /dev/null on Linux.
        if (item.kind == PackageEntry::Kind::CharDevice) archive_entry_set_rdev(e, makedev(1, 3));
        // The tar header comes before the data and states its length, so the size must be set
        // before the header is written. Content given to another kind is ignored.
        if (item.kind == PackageEntry::Kind::File)
            archive_entry_set_size(e, static_cast<la_int64_t>(item.content.size()));
        check(archive_write_header(w, e), w, "header");
        // An empty file is complete with its header. archive_write_data answers a byte count, not
        // a status, so a short write is turned into ARCHIVE_FATAL to make check throw.
        if (item.kind == PackageEntry::Kind::File && !item.content.empty() &&
            archive_write_data(w, item.content.data(), item.content.size()) !=
                static_cast<la_ssize_t>(item.content.size()))
            check(ARCHIVE_FATAL, w, "data");
    }
    // Closing writes the end of the archive and flushes the gzip stream, so an error can still
    // show up here. Left to the deleter, that error would be lost.
    check(archive_write_close(w), w, "close");
}

// Each folder is listed before what it holds, since the entries are written in this order. For
// "0.2.0" the script echoes "lumacrest-studio 0.2.0" and the data file holds {"version":"0.2.0"}.
std::vector<PackageEntry> studio_package_entries(std::string_view version) {
    const std::string v(version);
    return {
        PackageEntry::folder("bin"),
        PackageEntry::file("bin/lumacrest-studio", "#!/bin/sh\necho lumacrest-studio " + v + "\n", 0755),
        PackageEntry::folder("share"),
        PackageEntry::folder("share/lumacrest-studio"),
        PackageEntry::folder("share/lumacrest-studio/builtin"),
        PackageEntry::file("share/lumacrest-studio/builtin/workflows.json", "{\"version\":\"" + v + "\"}\n"),
    };
}

}  // namespace lumacrest::test
