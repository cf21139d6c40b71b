#pragma once

#include "error/result.h"

#include <cstdint>
#include <span>

namespace lumacrest {

// An open file descriptor, closed when the owner goes. A negative number holds nothing.
class FileDescriptor {
public:
    FileDescriptor() = default;
    explicit FileDescriptor(int fd) : m_fd(fd) {}
    FileDescriptor(FileDescriptor&& other) noexcept : m_fd(other.release()) {}
    FileDescriptor& operator=(FileDescriptor&& other) noexcept;
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor();

    int get() const { return m_fd; }
    bool is_open() const { return m_fd >= 0; }
    int release();
    // Closing reports the last write errors of some file systems.
    Result<void> close();

private:
    int m_fd = -1;
};

// Writes every byte, going on after short writes and interrupted calls.
Result<void> write_all(int fd, std::span<const std::uint8_t> bytes);

}  // namespace lumacrest
