#include "app/pushed_events.h"

#include <algorithm>

namespace lumacrest {

bool is_valid_event_name(std::string_view name) {
    // ASCII only, whatever the process's locale says a letter is.
    return !name.empty() && std::ranges::all_of(name, [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '/' ||
               c == ':' || c == '_';
    });
}

EventQueue::EventQueue(std::function<void()> wake) : m_wake(std::move(wake)) {}

void EventQueue::push(PushedEvent event) {
    if (!is_valid_event_name(event.name)) return;
    bool was_empty = false;
    {
        const std::lock_guard lock(m_mutex);
        was_empty = m_events.empty();
        m_events.push_back(std::move(event));
    }
    // Outside the lock: a wake that drains the queue at once must not find it held.
    if (was_empty && m_wake) m_wake();
}

std::vector<PushedEvent> EventQueue::take_all() {
    std::deque<PushedEvent> taken;
    {
        const std::lock_guard lock(m_mutex);
        taken.swap(m_events);
    }
    return {std::make_move_iterator(taken.begin()), std::make_move_iterator(taken.end())};
}

}  // namespace lumacrest
