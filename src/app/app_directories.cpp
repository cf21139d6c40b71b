#include "app/start_up.h"

#include <system_error>

// Where the studio keeps its data and finds its built-in files.

namespace lumacrest {

namespace {

std::optional<std::filesystem::path> absolute_directory(const std::optional<std::string>& value) {
    if (!value || value->empty()) return std::nullopt;
    std::filesystem::path path(*value);
    if (!path.is_absolute()) return std::nullopt;
    return path;
}

// Any kind of entry counts; links are followed.
bool holds_builtin(const std::filesystem::path& directory) {
    std::error_code ec;
    return std::filesystem::exists(directory / "builtin", ec);
}

}  // namespace

// A relative directory would move the data with the working directory, so only absolute ones count.
std::optional<std::filesystem::path> resolve_data_root(
    const std::function<std::optional<std::string>(const char*)>& getenv) {
    if (const auto data_home = absolute_directory(getenv("XDG_DATA_HOME"))) return *data_home / kApplicationId;
    if (const auto home = absolute_directory(getenv("HOME"))) return *home / ".local" / "share" / kApplicationId;
    return std::nullopt;
}

std::filesystem::path resolve_builtin_root(const std::optional<std::filesystem::path>& resource_dir) {
    if (resource_dir && holds_builtin(*resource_dir)) return *resource_dir;
    std::error_code ec;
    std::filesystem::path working = std::filesystem::current_path(ec);
    if (ec) working = ".";
    if (holds_builtin(working / "public")) return working / "public";
    return working / ".." / "public";
}

}  // namespace lumacrest
