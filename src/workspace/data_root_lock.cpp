/*
 * Guards the data root with a non-blocking flock on a file inside it. The lock belongs to the open
 * descriptor, so closing that in the destructor, or the end of the process, releases it; the file
 * itself stays behind.
 */
#include "workspace/data_root_lock.h"

#include "util/files.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace lumacrest {

Result<DataRootLock> DataRootLock::acquire(const std::filesystem::path& data_root) {
    const auto path = data_root / kDataRootLockFileName;
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) return fail(StudioError::from_errno(errno));
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        // Saved before close, which may overwrite errno.
        const int err = errno;
        ::close(fd);
        if (err == EWOULDBLOCK)
            return fail(
                StudioError::storage("数据目录已被另一个 Lumacrest Studio 进程占用：" + path_to_text(data_root)));
        return fail(StudioError::from_errno(err));
    }
    return DataRootLock(fd);
}

DataRootLock::~DataRootLock() {
    if (m_fd >= 0) ::close(m_fd);
}

}  // namespace lumacrest
