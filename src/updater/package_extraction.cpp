/*
 * Unpacks a gzip-compressed tar as a stream, recreating its entries below one open folder
 * descriptor. Each header goes through extract_entry, which splits the entry's name into single
 * names, refuses what may not be taken and hands the rest to a TreeWriter. The reader is shared on
 * the way: a file's data has to be read after its own header and before the next one. The first
 * failure ends the run, and entries written before it stay on disk.
 */
#include "updater/package_extraction.h"

#include "util/file_descriptor.h"
#include "util/files.h"
#include "util/text.h"

#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace lumacrest {

namespace fs = std::filesystem;

namespace {

// How much libarchive reads from the file at a time: 1 << 16 is 65536 bytes. It does not limit the
// size of an entry.
constexpr std::size_t kArchiveBlockSize = std::size_t{1} << 16;

// archive_read_free also closes an open archive, so the early returns need no clean-up of their
// own.
struct ArchiveReadFree {
    void operator()(archive* reader) const { archive_read_free(reader); }
};
using ArchiveReader = std::unique_ptr<archive, ArchiveReadFree>;

// A path inside the tree, one name per element; none is empty, "." or "..".
using TreePath = std::vector<std::string>;

StudioError refused(std::string_view entry, std::string_view why) {
    return StudioError::validation("更新包含有不安全的条目（" + to_valid_utf8(entry) + "）：" + std::string(why));
}

// Call it right after the failing call, before another use of the reader replaces the text.
// libarchive may have no text, hence the fallback.
StudioError unreadable(archive* reader) {
    const char* text = archive_error_string(reader);
    return StudioError::validation(std::string("更新包无法解压：") + (text ? text : "未知错误"));
}

StudioError write_failed(std::string_view entry, const StudioError& cause) {
    return StudioError::storage("无法写入更新文件 " + to_valid_utf8(entry) + "：" + cause.message());
}

StudioError write_failed(std::string_view entry, int err) { return write_failed(entry, StudioError::from_errno(err)); }

// The names of a relative path; "." and empty names (a leading "./", a trailing "/") drop out.
std::vector<std::string_view> names_of(std::string_view path) {
    // The views point into the caller's text and must not outlive it.
    std::vector<std::string_view> names;
    while (!path.empty()) {
        const std::size_t slash = path.find('/');
        // Without a further slash, find gives npos and substr takes all that is left. "./a//b/"
        // passes through as ".", "a", "" and "b", which leaves a and b.
        const std::string_view name = path.substr(0, slash);
        if (!name.empty() && name != ".") names.push_back(name);
        if (slash == std::string_view::npos) break;
        path.remove_prefix(slash + 1);
    }
    return names;
}

// An empty result is not an error here: "./" has no names left, and extract_entry decides what
// that means. ".." is refused wherever it stands, even in "a/../b", which would stay inside.
Result<TreePath> tree_path_of(std::string_view entry) {
    if (entry.starts_with('/')) return fail(refused(entry, "绝对路径"));
    TreePath path;
    for (const std::string_view name : names_of(entry)) {
        if (name == "..") return fail(refused(entry, "路径含有 .."));
        path.emplace_back(name);
    }
    return path;
}

// The target's ".." steps must all come first: after a name, a ".." could climb out of wherever
// that name (itself a link) leads. Then they may climb at most to the top of the tree.
Result<void> check_link_target(std::string_view entry, const TreePath& link, std::string_view target) {
    if (target.empty()) return fail(refused(entry, "链接目标为空"));
    if (target.starts_with('/')) return fail(refused(entry, "链接指向绝对路径"));
    std::size_t climbs = 0;
    bool descended = false;
    for (const std::string_view name : names_of(target)) {
        if (name != "..") {
            descended = true;
            continue;
        }
        if (descended) return fail(refused(entry, "链接目标在名称之后含有 .."));
        ++climbs;
    }
    // The folders above the link are its names less one. A link at a/b/c may climb two: "../../x"
    // passes and "../../../x" is refused. The path must hold at least one name, or the unsigned
    // subtraction wraps to a huge limit; extract_entry sees to that. The count is exact because
    // make_link creates the link only in a folder reached without links.
    if (climbs > link.size() - 1) return fail(refused(entry, "链接指向包外"));
    return {};
}

// Writes entries below one folder, opening every folder on the way by its single name with
// O_NOFOLLOW, so a link in the tree can never carry a write outside it.
class TreeWriter {
public:
    explicit TreeWriter(FileDescriptor top) : m_top(std::move(top)) {}

    // A folder that is already there is accepted, so a folder may be listed twice or after the
    // files in it. The mode in the archive is not applied.
    Result<void> make_folder(std::string_view entry, const TreePath& path) {
        TRY(open_folder(entry, path));
        return {};
    }

    Result<void> make_file(std::string_view entry, const TreePath& path, archive_entry* header, archive* reader) {
        // One execute bit, whoever it is for, is enough: 0711 becomes 0755, while 0640 becomes
        // 0644.
        const bool executable = (archive_entry_perm(header) & 0111) != 0;
        const FileDescriptor parent = TRY(open_folder(entry, std::span(path).first(path.size() - 1)));
        const mode_t mode = executable ? 0755 : 0644;
        // O_EXCL makes an existing name fail, a link included, so a second entry of the same name
        // can neither overwrite the first nor write through it.
        FileDescriptor file(
            ::openat(parent.get(), path.back().c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode));
        if (!file.is_open()) return fail(errno == EEXIST ? refused(entry, "条目重复") : write_failed(entry, errno));
        TRY(copy_entry_data(entry, reader, file.get()));
        // A sparse entry may end in a hole, which no block writes.
        if (archive_entry_size_is_set(header) && ::ftruncate(file.get(), archive_entry_size(header)) != 0)
            return fail(write_failed(entry, errno));
        // Some file systems report a failed write only at close, so its result counts as part of
        // the writing.
        if (auto closed = file.close(); !closed) return fail(write_failed(entry, closed.error()));
        return {};
    }

    Result<void> make_link(std::string_view entry, const TreePath& path, const char* target) {
        const FileDescriptor parent = TRY(open_folder(entry, std::span(path).first(path.size() - 1)));
        // symlinkat stores the target as plain text, so it need not exist yet, and it never
        // replaces an existing name.
        if (::symlinkat(target, parent.get(), path.back().c_str()) != 0)
            return fail(errno == EEXIST ? refused(entry, "条目重复") : write_failed(entry, errno));
        return {};
    }

private:
    // Opens the folder at the path, making each missing one on the way.
    Result<FileDescriptor> open_folder(std::string_view entry, std::span<const std::string> path) {
        // The walk starts from a duplicate, so folder can be replaced at each step while m_top
        // stays open for the next entry. With an empty path the duplicate itself is the answer.
        FileDescriptor folder(::fcntl(m_top.get(), F_DUPFD_CLOEXEC, 0));
        if (!folder.is_open()) return fail(write_failed(entry, errno));
        for (const auto& name : path) {
            // EEXIST says only that something has this name; the open below finds out whether it
            // is a real folder.
            if (::mkdirat(folder.get(), name.c_str(), 0755) != 0 && errno != EEXIST)
                return fail(write_failed(entry, errno));
            FileDescriptor next(::openat(folder.get(), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
            if (!next.is_open()) {
                // A link gives ELOOP or ENOTDIR here, a plain file ENOTDIR. Either way the name is
                // taken by something that is not a folder.
                if (errno == ELOOP || errno == ENOTDIR) return fail(refused(entry, "路径经过链接或文件"));
                return fail(write_failed(entry, errno));
            }
            folder = std::move(next);
        }
        return folder;
    }

    static Result<void> copy_entry_data(std::string_view entry, archive* reader, int fd) {
        for (;;) {
            // The block belongs to libarchive and lasts only until the next read, so the inner
            // loop writes all of it first.
            const void* block = nullptr;
            std::size_t size = 0;
            la_int64_t offset = 0;
            const int status = archive_read_data_block(reader, &block, &size, &offset);
            if (status == ARCHIVE_EOF) return {};
            if (status != ARCHIVE_OK) return fail(unreadable(reader));
            // Sparse entries leave holes between blocks; pwrite at each block's offset keeps them.
            const auto* bytes = static_cast<const std::uint8_t*>(block);
            for (std::size_t done = 0; done < size;) {
                // pwrite may take less than asked. Of 10 bytes for offset 100, a first write of 4
                // leaves 6 for offset 104.
                const ssize_t n = ::pwrite(fd, bytes + done, size - done, offset + static_cast<off_t>(done));
                if (n < 0 && errno == EINTR) continue;
                if (n < 0) return fail(write_failed(entry, errno));
                done += static_cast<std::size_t>(n);
            }
        }
    }

    FileDescriptor m_top;
};

Result<void> extract_entry(TreeWriter& writer, archive* reader, archive_entry* entry) {
    const char* raw_name = archive_entry_pathname(entry);
    if (!raw_name) return fail(refused("?", "文件名无法识别"));
    const std::string_view name(raw_name);
    const TreePath path = TRY(tree_path_of(name));
    // A hard link is told by this field and not by the file type, so it has to be caught before
    // the switch.
    if (archive_entry_hardlink(entry)) return fail(refused(name, "硬链接"));
    const mode_t type = archive_entry_filetype(entry);
    // The archive's own top folder ("./") is the destination itself.
    if (path.empty()) {
        if (type == AE_IFDIR) return {};
        return fail(refused(name, "路径为空"));
    }
    switch (type) {
    case AE_IFDIR: return writer.make_folder(name, path);
    case AE_IFREG: return writer.make_file(name, path, entry, reader);
    case AE_IFLNK: {
        const char* target = archive_entry_symlink(entry);
        if (!target) return fail(refused(name, "链接目标无法识别"));
        TRY(check_link_target(name, path, target));
        return writer.make_link(name, path, target);
    }
    default: return fail(refused(name, "不允许的文件类型"));
    }
}

}  // namespace

Result<void> extract_package_archive(const fs::path& archive_file, const fs::path& destination) {
    // Later writes start from this descriptor, not from the path. O_NOFOLLOW covers only the last
    // name of destination; folders above it may be links.
    FileDescriptor top(::open(destination.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!top.is_open()) return fail(write_failed(path_to_text(destination), errno));
    TreeWriter writer(std::move(top));

    ArchiveReader reader(archive_read_new());
    if (!reader) return fail(StudioError::storage("无法读取更新包：内存不足"));
    // Only these are enabled, so another compression or archive format ends in an error instead of
    // being unpacked.
    archive_read_support_filter_gzip(reader.get());
    archive_read_support_format_tar(reader.get());
    if (archive_read_open_filename(reader.get(), archive_file.c_str(), kArchiveBlockSize) != ARCHIVE_OK)
        return fail(unreadable(reader.get()));
    for (;;) {
        // The entry belongs to the reader, which reuses it for the next header; it is not freed
        // here.
        archive_entry* entry = nullptr;
        const int status = archive_read_next_header(reader.get(), &entry);
        if (status == ARCHIVE_EOF) return {};
        // A warning (a name that does not convert, for one) fails too: nothing half-read is written.
        if (status != ARCHIVE_OK) return fail(unreadable(reader.get()));
        TRY(extract_entry(writer, reader.get(), entry));
    }
}

}  // namespace lumacrest
