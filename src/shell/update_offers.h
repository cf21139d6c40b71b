#pragma once

// The updates a check has found and handed to the page, each under a handle number the page
// gives back to install it or to release it. Handles are never reused in one process, so a
// stale handle of an earlier check cannot name a newer offer.

#include "updater/updater.h"

#include <cstdint>
#include <map>
#include <optional>

namespace lumacrest {

class UpdateOffers {
public:
    std::uint64_t hold(UpdateOffer offer);
    // A copy, so the offer outlives a release while it is installed.
    std::optional<UpdateOffer> find(std::uint64_t rid) const;
    // False for a handle that holds nothing (never given, or already released).
    bool release(std::uint64_t rid);
    std::size_t size() const { return m_offers.size(); }

private:
    std::uint64_t m_next_rid = 1;
    std::map<std::uint64_t, UpdateOffer> m_offers;
};

}  // namespace lumacrest
