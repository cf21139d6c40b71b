#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace lumacrest::asset_table {

struct CompressedAsset {
    std::string key;
    std::vector<std::uint8_t> brotli;
    std::size_t size;  // before compression
};

// The C++ source that defines `page_asset_table()` over the assets, in the order given (sorted by
// key). Each stream is one string literal: GCC reads a literal of megabytes in a fraction of the
// time it takes over the same bytes as a list of numbers.
std::string table_source(std::span<const CompressedAsset> assets);

}  // namespace lumacrest::asset_table
