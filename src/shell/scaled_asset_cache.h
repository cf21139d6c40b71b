#pragma once

// The smaller copies the asset scheme made, kept so that a cover shown again is not decoded
// again: the most recently used first, dropped from the oldest once their bytes pass the bound.
// A copy is known by the file's path, size and modification time and the long side asked for, so
// a file written anew is never answered with the copy of its old content. Used on one thread.

#include "util/files.h"

#include <cstdint>
#include <filesystem>
#include <list>
#include <string>
#include <unordered_map>

namespace lumacrest {

struct ScaledAssetKey {
    std::filesystem::path path;
    std::uintmax_t size = 0;
    std::filesystem::file_time_type modified;
    std::uint32_t long_side = 0;
};

// A copy, or, for a file no larger than asked, the word that the file itself serves.
struct ScaledAsset {
    bool whole_file = false;
    Bytes bytes;
};

class ScaledAssetCache {
public:
    explicit ScaledAssetCache(std::size_t byte_limit) : m_byte_limit(byte_limit) {}

    // The copy, now the most recently used; null when there is none.
    const ScaledAsset* find(const ScaledAssetKey& key);
    // Kept unless it alone passes the bound; older copies make room.
    void insert(const ScaledAssetKey& key, ScaledAsset asset);
    std::size_t bytes() const { return m_bytes; }

private:
    using Entry = std::pair<std::string, ScaledAsset>;
    static std::string text_of(const ScaledAssetKey& key);

    std::size_t m_byte_limit;
    std::size_t m_bytes = 0;
    std::list<Entry> m_entries;  // most recently used first
    std::unordered_map<std::string, std::list<Entry>::iterator> m_index;
};

}  // namespace lumacrest
