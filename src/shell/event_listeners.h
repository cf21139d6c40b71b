#pragma once

// Which pushed events the page listens to. Events no listener waits for are not sent into the
// page at all; a reload forgets every listener, since the new page subscribes afresh.

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <string_view>

namespace lumacrest {

class EventListeners {
public:
    // A new id, never given before in this process, so a stale unlisten of an earlier page cannot
    // drop a listener of the current one.
    std::uint64_t listen(std::string event);
    void unlisten(std::string_view event, std::uint64_t id);
    bool has_listeners(std::string_view event) const;
    void clear();

private:
    std::uint64_t m_next_id = 1;
    std::map<std::string, std::set<std::uint64_t>, std::less<>> m_ids;
};

}  // namespace lumacrest
