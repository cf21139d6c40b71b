#pragma once

#include <expected>
#include <string>

namespace lumacrest::asset_table {

// A build step fails with a message for the build log.
template <typename T>
using ToolResult = std::expected<T, std::string>;

inline std::unexpected<std::string> tool_error(std::string message) { return std::unexpected(std::move(message)); }

}  // namespace lumacrest::asset_table
