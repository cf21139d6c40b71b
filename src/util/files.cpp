#include "util/files.h"

#include "util/text.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace lumacrest {

std::string path_to_text(const std::filesystem::path& path) { return to_valid_utf8(path.native()); }

Result<std::filesystem::path> path_from_text(std::string_view text) {
    if (text.find('\0') != std::string_view::npos)
        return fail(StudioError::validation("路径中含有非法字符"));
    return std::filesystem::path(std::string(text));
}

Result<Bytes> read_file_bytes(const std::filesystem::path& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return fail(StudioError::from_errno(errno));
    Bytes out;
    std::uint8_t buffer[1 << 16];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n == 0) break;
        if (n < 0) {
            if (errno == EINTR) continue;
            const int err = errno;
            ::close(fd);
            return fail(StudioError::from_errno(err));
        }
        out.insert(out.end(), buffer, buffer + n);
    }
    ::close(fd);
    return out;
}

Result<void> write_file_bytes(const std::filesystem::path& path, std::span<const std::uint8_t> bytes) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return fail(StudioError::from_errno(errno));
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            const int err = errno;
            ::close(fd);
            return fail(StudioError::from_errno(err));
        }
        done += static_cast<std::size_t>(n);
    }
    if (::close(fd) != 0) return fail(StudioError::from_errno(errno));
    return {};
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
