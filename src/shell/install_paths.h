#pragma once

// Where this process runs from: its executable, and the resource directory an install keeps
// beside it at <executable>/../share/lumacrest-studio.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace lumacrest {

std::optional<std::filesystem::path> running_executable();
std::optional<std::filesystem::path> resource_directory();

// Test builds only: a file of this name in the resource directory holds the version the studio
// runs as instead of the build's own, so that one build installed twice, once with a higher
// version written here, meets itself as a newer release in the end-to-end update test.
inline constexpr std::string_view kTestVersionFileName = "test-version";

// The build's version, or in a test build the one its resource directory names.
std::string running_version(std::string_view build_version, const std::optional<std::filesystem::path>& resource_dir);

}  // namespace lumacrest
