/*
 * Each event name maps to the set of listener ids waiting for it, and a name is kept only while
 * its set has an id, so finding the key is enough to know someone listens.
 */
#include "shell/event_listeners.h"

namespace lumacrest {

std::uint64_t EventListeners::listen(std::string event) {
    const auto id = m_next_id++;
    m_ids[std::move(event)].insert(id);
    return id;
}

void EventListeners::unlisten(std::string_view event, std::uint64_t id) {
    const auto found = m_ids.find(event);
    if (found == m_ids.end()) return;
    found->second.erase(id);
    if (found->second.empty()) m_ids.erase(found);
}

bool EventListeners::has_listeners(std::string_view event) const { return m_ids.contains(event); }

// The id counter keeps rising here; restarting it would hand out old ids again.
void EventListeners::clear() { m_ids.clear(); }

}  // namespace lumacrest
