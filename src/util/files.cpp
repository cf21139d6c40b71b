#include "util/files.h"

#include "util/file_descriptor.h"
#include "util/text.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace lumacrest {

std::string path_to_text(const std::filesystem::path& path) { return to_valid_utf8(path.native()); }

Result<std::filesystem::path> path_from_text(std::string_view text) {
    if (text.find('\0') != std::string_view::npos) return fail(StudioError::validation("路径中含有非法字符"));
    return std::filesystem::path(std::string(text));
}

namespace {

// The first buffer for a file whose length says nothing (a pipe, a file under /proc).
constexpr std::size_t kUnknownLengthBuffer = std::size_t{1} << 16;

}  // namespace

// One read into a buffer sized from the open file's length, plus one spare byte so that the read
// that finds the end needs no second buffer. The length is only a hint: reading goes on to the end
// of the file, so a file that grew meanwhile is read whole (the buffer doubles) and one that shrank
// ends where its data ends.
Result<Bytes> read_file_bytes(const std::filesystem::path& path) {
    const FileDescriptor open_file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!open_file.is_open()) return fail(StudioError::from_errno(errno));
    const int fd = open_file.get();
    struct stat info {};
    if (::fstat(fd, &info) != 0) return fail(StudioError::from_errno(errno));
    const bool sized = S_ISREG(info.st_mode) && info.st_size > 0;
    Bytes out(sized ? static_cast<std::size_t>(info.st_size) + 1 : kUnknownLengthBuffer);
    std::size_t used = 0;
    for (;;) {
        if (used == out.size()) out.resize(out.size() * 2);
        const ssize_t n = ::read(fd, out.data() + used, out.size() - used);
        if (n == 0) break;
        if (n < 0) {
            if (errno == EINTR) continue;
            return fail(StudioError::from_errno(errno));
        }
        used += static_cast<std::size_t>(n);
    }
    out.resize(used);
    return out;
}

Result<void> write_file_bytes(const std::filesystem::path& path, std::span<const std::uint8_t> bytes) {
    FileDescriptor file(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
    if (!file.is_open()) return fail(StudioError::from_errno(errno));
    TRY(write_all(file.get(), bytes));
    return file.close();
}

void remove_file_quietly(const std::filesystem::path& path) {
    std::error_code ec;
    std::filesystem::remove(path, ec);
}

void remove_stored_file_quietly(std::string_view path_text) {
    if (const auto path = path_from_text(path_text)) remove_file_quietly(*path);
}

Result<void> make_directories(const std::filesystem::path& path) {
    std::error_code ec;
    std::filesystem::create_directories(path, ec);
    if (ec) return fail(StudioError::from_file_error(ec));
    if (!std::filesystem::is_directory(path, ec))
        return fail(StudioError::from_file_error(std::make_error_code(std::errc::not_a_directory)));
    return {};
}

}  // namespace lumacrest
