/*
 * Serves both halves of a manual export: the stored file's extension settles the dialog's filter
 * and proposed name, then the chosen path receives the bytes. The copy runs from
 * export_cover_to_destination through copy_through_temporary to copy_contents, which prefers a
 * copy inside the kernel. Errors travel back up as results, and the temporary file is removed on
 * the way.
 */
#include "delivery/export_cover.h"

#include "delivery/export_naming.h"
#include "util/file_descriptor.h"
#include "util/files.h"
#include "util/ids.h"
#include "util/text.h"

#include <array>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <utility>

namespace lumacrest {

namespace fs = std::filesystem;

namespace {

// ExportFileType holds only views and a span, so these arrays need static storage to outlive the
// values handed out.
constexpr std::array<std::string_view, 1> kPngExtensions{"png"};
constexpr std::array<std::string_view, 2> kJpegExtensions{"jpg", "jpeg"};
constexpr std::array<std::string_view, 1> kWebpExtensions{"webp"};

constexpr ExportFileType kPngExport{"png", "PNG 高清封面", kPngExtensions};
constexpr ExportFileType kJpegExport{"jpg", "JPG 高清封面", kJpegExtensions};
constexpr ExportFileType kWebpExport{"webp", "WebP 高清封面", kWebpExtensions};

// The system calls take c_str(), which ends at the first NUL, so such a path would silently name a
// different file.
bool holds_nul(const fs::path& path) { return path.native().find('\0') != std::string::npos; }

// Bytes of multi-byte UTF-8 characters are 0x80 or higher, so they pass this test and stay intact.
bool is_unsafe_name_byte(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == 0x7F || c == '/';
}

// The name without a trailing image extension (ASCII case ignored).
std::string_view without_image_extension(std::string_view name) {
    const std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos) return name;
    // Only a known image extension is cut: "a.b.PNG" becomes "a.b", while "cover.v2" keeps its
    // ending.
    const std::string extension = ascii_lowercase(name.substr(dot + 1));
    for (const std::string_view image : {"png", "jpg", "jpeg", "webp"})
        if (extension == image) return name.substr(0, dot);
    return name;
}

Result<void> copy_with_read_write(int from, int to) {
    std::array<std::uint8_t, 1 << 17> buffer;
    for (;;) {
        const ssize_t got = ::read(from, buffer.data(), buffer.size());
        if (got == 0) return {};
        if (got < 0) {
            if (errno == EINTR) continue;
            return fail(StudioError::from_errno(errno));
        }
        // A read may return less than the buffer holds, so only the bytes actually received are
        // written.
        TRY(write_all(to, std::span(buffer.data(), static_cast<std::size_t>(got))));
    }
}

// In the kernel where the file systems allow it (no copy through user memory, a reflink on file
// systems that share extents); by reads and writes where they do not.
Result<void> copy_contents(int from, int to) {
    // The fallback is taken only while nothing has been copied; a later error is reported as it
    // is.
    bool copied_any = false;
    for (;;) {
        // Null offsets make the kernel advance both file positions, so each call continues where
        // the last one stopped. A call moves at most 1 GiB and may move less; 0 means the source
        // has ended.
        const ssize_t n = ::copy_file_range(from, nullptr, to, nullptr, std::size_t{1} << 30, 0);
        if (n == 0) return {};
        if (n > 0) {
            copied_any = true;
            continue;
        }
        if (errno == EINTR) continue;
        const bool unsupported = errno == EXDEV || errno == ENOSYS || errno == EOPNOTSUPP || errno == EINVAL;
        if (copied_any || !unsupported) return fail(StudioError::from_errno(errno));
        return copy_with_read_write(from, to);
    }
}

// A name no export uses, in the destination's folder, so the rename stays on one file system.
fs::path temporary_beside(const fs::path& destination) {
    return destination.parent_path() / (".lumacrest-export-" + new_id("") + ".tmp");
}

Result<void> copy_through_temporary(const fs::path& source, const fs::path& destination) {
    FileDescriptor from(::open(source.c_str(), O_RDONLY | O_CLOEXEC));
    if (from.get() < 0) return fail(StudioError::from_errno(errno));
    const fs::path temporary = temporary_beside(destination);
    // O_EXCL fails if the name already exists, so the unlink below can only remove a file created
    // by this call.
    FileDescriptor to(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
    if (to.get() < 0) return fail(StudioError::from_errno(errno));
    auto written = copy_contents(from.get(), to.get());
    // Closed before the rename because close can still report a failed write; the destination is
    // then left untouched.
    if (written) written = to.close();
    if (written && ::rename(temporary.c_str(), destination.c_str()) != 0)
        written = fail(StudioError::from_errno(errno));
    if (!written) ::unlink(temporary.c_str());
    return written;
}

// stat follows symbolic links, so a link to the source counts as the source, as does a hard link.
// A destination that cannot be examined, such as one not yet there, counts as different.
bool is_same_file(const struct stat& source, const fs::path& destination) {
    struct stat info {};
    if (::stat(destination.c_str(), &info) != 0) return false;
    return info.st_dev == source.st_dev && info.st_ino == source.st_ino;
}

}  // namespace

ExportFileType export_file_type(const fs::path& stored_file) {
    const std::string extension = ascii_lowercase(stored_file.extension().string());
    if (extension == ".jpg" || extension == ".jpeg") return kJpegExport;
    if (extension == ".webp") return kWebpExport;
    return kPngExport;
}

std::string proposed_export_name(std::string_view suggested_name, std::string_view extension) {
    // The extension goes first, then unsafe bytes: "a/b.PNG" with "webp" gives "a/b", then "a_b",
    // then "a_b.webp".
    std::string stem(without_image_extension(suggested_name));
    for (char& c : stem)
        if (is_unsafe_name_byte(c)) c = '_';
    if (is_blank(stem)) stem = kDefaultExportStem;
    return stem + "." + std::string(extension);
}

Result<std::string> export_cover_to_destination(const fs::path& source, const fs::path& destination) {
    struct stat source_info {};
    if (holds_nul(source) || ::stat(source.c_str(), &source_info) != 0)
        return fail(StudioError::not_found("本地封面原图不存在"));
    if (holds_nul(destination)) return fail(StudioError::from_errno(EINVAL));
    // A bare file name has no parent path, so there is no folder to create.
    if (destination.has_parent_path()) TRY(make_directories(destination.parent_path()));
    if (!is_same_file(source_info, destination)) TRY(copy_through_temporary(source, destination));
    return path_to_text(destination);
}

}  // namespace lumacrest
