/*
 * Keeps found updates in a map keyed by a counter that starts at 1 and only rises, so a release
 * never frees a number.
 */
#include "shell/update_offers.h"

namespace lumacrest {

std::uint64_t UpdateOffers::hold(UpdateOffer offer) {
    const std::uint64_t rid = m_next_rid++;
    m_offers.emplace(rid, std::move(offer));
    return rid;
}

std::optional<UpdateOffer> UpdateOffers::find(std::uint64_t rid) const {
    const auto found = m_offers.find(rid);
    if (found == m_offers.end()) return std::nullopt;
    return found->second;
}

bool UpdateOffers::release(std::uint64_t rid) { return m_offers.erase(rid) > 0; }

}  // namespace lumacrest
