/*
 * A least-recently-used cache bounded by bytes: a list holds the order of use and an index maps
 * each key's text to its list node. The list entry repeats the key text so that eviction from the
 * back can find its index entry.
 */
#include "shell/scaled_asset_cache.h"

namespace lumacrest {

std::string ScaledAssetCache::text_of(const ScaledAssetKey& key) {
    // The path may hold any byte but NUL, which ends it here.
    return key.path.native() + '\0' + std::to_string(key.size) + ':' +
           std::to_string(key.modified.time_since_epoch().count()) + ':' + std::to_string(key.long_side);
}

const ScaledAsset* ScaledAssetCache::find(const ScaledAssetKey& key) {
    const auto found = m_index.find(text_of(key));
    if (found == m_index.end()) return nullptr;
    // Splicing moves the node without invalidating iterators, so the index stays right.
    m_entries.splice(m_entries.begin(), m_entries, found->second);
    return &found->second->second;
}

void ScaledAssetCache::insert(const ScaledAssetKey& key, ScaledAsset asset) {
    std::string text = text_of(key);
    if (const auto found = m_index.find(text); found != m_index.end()) {
        m_bytes -= found->second->second.bytes.size();
        m_entries.erase(found->second);
        m_index.erase(found);
    }
    // The previous copy is already gone here, even when the new one is refused.
    if (asset.bytes.size() > m_byte_limit) return;
    m_bytes += asset.bytes.size();
    m_entries.emplace_front(text, std::move(asset));
    m_index.emplace(std::move(text), m_entries.begin());
    // With a limit of 100, 80 held and 50 added, dropping an oldest copy of 30 leaves 100 and
    // stops. The new copy fits alone, so it is never evicted here.
    while (m_bytes > m_byte_limit) {
        const Entry& oldest = m_entries.back();
        m_bytes -= oldest.second.bytes.size();
        m_index.erase(oldest.first);
        m_entries.pop_back();
    }
}

}  // namespace lumacrest
