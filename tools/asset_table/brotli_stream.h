#pragma once

#include "tool_result.h"

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace lumacrest::asset_table {

// The bytes as one Brotli stream at the given quality (0 to 11).
ToolResult<std::vector<std::uint8_t>> brotli_compress(std::span<const std::uint8_t> bytes, int quality);

// The highest quality for text, which it shrinks by a further tenth; images and fonts are
// compressed already, and the highest quality would take ten times as long to save a few bytes.
int brotli_quality_for(std::string_view key);

}  // namespace lumacrest::asset_table
