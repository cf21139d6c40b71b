#pragma once

#include "error/result.h"

#include <filesystem>
#include <utility>

namespace lumacrest {

inline constexpr std::string_view kDataRootLockFileName = ".lumacrest_studio.lock";

// An exclusive lock file in the data root, held for the life of the store, so that two
// processes never share one database.
class DataRootLock {
public:
    static Result<DataRootLock> acquire(const std::filesystem::path& data_root);

    DataRootLock(DataRootLock&& other) noexcept : m_fd(std::exchange(other.m_fd, -1)) {}
    DataRootLock& operator=(DataRootLock&&) = delete;
    DataRootLock(const DataRootLock&) = delete;
    ~DataRootLock();

private:
    explicit DataRootLock(int fd) : m_fd(fd) {}
    int m_fd;
};

}  // namespace lumacrest
