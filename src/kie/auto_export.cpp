/*
 * Writes a finished file into the export folder without ever overwriting one. Each attempt tries
 * to create its candidate name exclusively, and only the "already exists" error leads on to
 * another name. That makes at most eleven attempts: the plain name, nine short variants and one
 * long one.
 */
#include "kie/auto_export.h"

#include "util/ids.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace lumacrest {

namespace {

// Must be called before anything else can change errno, which is why the write loop saves the
// error before it closes the file.
std::error_code last_error() { return {errno, std::generic_category()}; }

// Writes the bytes into a file that must not exist yet; EEXIST when it does.
std::error_code write_new_file(const std::filesystem::path& path, std::span<const std::uint8_t> bytes) {
    // O_CREAT with O_EXCL checks and creates in one atomic step, so two exports running at once
    // cannot both claim a name.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) return last_error();
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            // A signal arrived before any byte was written, so the same range is tried again.
            if (errno == EINTR) continue;
            const std::error_code error = last_error();
            ::close(fd);
            return error;
        }
        // A write may take fewer bytes than asked; the next round goes on from here.
        done += static_cast<std::size_t>(n);
    }
    // Some file systems report a failed write only on close, so this counts as a failure too.
    if (::close(fd) != 0) return last_error();
    return {};
}

// The match is case-sensitive: with "png", "a.png" gives "a", but "a.PNG" stays whole and its
// variants start with "a.PNG_".
std::string_view stem_of(std::string_view file_name, std::string_view extension) {
    const std::string suffix = "." + std::string(extension);
    if (file_name.ends_with(suffix)) return file_name.substr(0, file_name.size() - suffix.size());
    return file_name;
}

std::string variant_name(std::string_view stem, std::size_t hex_digits, std::string_view extension) {
    const std::string uuid = new_id("");
    return std::string(stem) + "_" + uuid.substr(0, hex_digits) + "." + std::string(extension);
}

bool is_taken(const std::error_code& error) { return error == std::errc::file_exists; }

}  // namespace

std::expected<std::filesystem::path, std::error_code> write_unique_auto_export_file(
    const std::filesystem::path& folder, std::string_view file_name, std::string_view extension,
    std::span<const std::uint8_t> bytes) {
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error) return std::unexpected(error);

    std::filesystem::path path = folder / std::string(file_name);
    error = write_new_file(path, bytes);
    const std::string_view stem = stem_of(file_name, extension);
    for (int tries = 0; is_taken(error) && tries < 9; ++tries) {
        path = folder / variant_name(stem, 6, extension);
        error = write_new_file(path, bytes);
    }
    if (is_taken(error)) {
        path = folder / variant_name(stem, 32, extension);
        error = write_new_file(path, bytes);
    }
    if (error) return std::unexpected(error);
    return path;
}

}  // namespace lumacrest
