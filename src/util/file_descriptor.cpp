/*
 * Gives a descriptor a single owner that closes it, and writes whole buffers to a raw descriptor.
 */
#include "util/file_descriptor.h"

#include <cerrno>
#include <unistd.h>

#include <utility>

namespace lumacrest {

FileDescriptor& FileDescriptor::operator=(FileDescriptor&& other) noexcept {
    // Without this test a self-move would close the descriptor and then keep its stale number.
    if (this != &other) {
        if (m_fd >= 0) ::close(m_fd);
        m_fd = other.release();
    }
    return *this;
}

FileDescriptor::~FileDescriptor() {
    if (m_fd >= 0) ::close(m_fd);
}

int FileDescriptor::release() { return std::exchange(m_fd, -1); }

Result<void> FileDescriptor::close() {
    // Released first, so the destructor does not close the same number again, even when closing
    // fails.
    const int fd = release();
    if (fd >= 0 && ::close(fd) != 0) return fail(StudioError::from_errno(errno));
    return {};
}

Result<void> write_all(int fd, std::span<const std::uint8_t> bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return fail(StudioError::from_errno(errno));
        }
        done += static_cast<std::size_t>(n);
    }
    return {};
}

}  // namespace lumacrest
