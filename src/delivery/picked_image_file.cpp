#include "delivery/picked_image_file.h"

#include "delivery/image_gate.h"

#include <cerrno>
#include <sys/stat.h>

namespace lumacrest {

Result<Bytes> read_picked_image_file(const std::filesystem::path& path) {
    // No file name holds NUL; the system call would see only the part before it.
    if (path.native().find('\0') != std::string::npos) return fail(StudioError::from_errno(ENOENT));
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return fail(StudioError::from_errno(errno));
    if (!S_ISREG(info.st_mode)) return fail(StudioError::validation(std::string(kImageEmptyOrBrokenMessage)));
    if (static_cast<std::uint64_t>(info.st_size) > kMaxImageBytes)
        return fail(StudioError::validation(std::string(kImageTooLargeMessage)));
    return read_file_bytes(path);
}

}  // namespace lumacrest
