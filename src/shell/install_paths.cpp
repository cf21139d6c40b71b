/*
 * Finds the running executable through /proc, derives the resource directory from it and settles
 * which version the process reports. Failure to find the executable travels on as an empty
 * optional, and running_version then falls back to the build's version.
 */
#include "shell/install_paths.h"

#include <cctype>
#include <fstream>
#include <system_error>

namespace lumacrest {

namespace {

#ifdef LUMACREST_TEST_BUILD
// A version text is letters, digits, dots, '-' and '+'; anything else leaves the build's.
std::optional<std::string> read_test_version(const std::filesystem::path& file) {
    // Only the first line counts, and a missing or empty file gives none. "1.2.3 \r" is read as
    // "1.2.3", while "1.2 3" is refused for its inner space.
    std::ifstream in(file);
    std::string text;
    if (!in || !std::getline(in, text)) return std::nullopt;
    while (!text.empty() && (text.back() == '\r' || text.back() == ' ')) text.pop_back();
    if (text.empty()) return std::nullopt;
    for (const char c : text)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.' && c != '-' && c != '+') return std::nullopt;
    return text;
}
#endif

}  // namespace

std::optional<std::filesystem::path> running_executable() {
    std::error_code ec;
    auto executable = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return std::nullopt;
    return executable;
}

std::optional<std::filesystem::path> resource_directory() {
    const auto executable = running_executable();
    if (!executable) return std::nullopt;
    // An executable at /opt/app/bin/studio gives /opt/app/share/lumacrest-studio. The path is
    // worked out as text only, so the directory need not exist.
    return (executable->parent_path() / ".." / "share" / "lumacrest-studio").lexically_normal();
}

std::string running_version(std::string_view build_version, const std::optional<std::filesystem::path>& resource_dir) {
#ifdef LUMACREST_TEST_BUILD
    if (resource_dir)
        if (auto version = read_test_version(*resource_dir / kTestVersionFileName)) return std::move(*version);
#else
    (void)resource_dir;
#endif
    return std::string(build_version);
}

}  // namespace lumacrest
