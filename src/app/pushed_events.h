#pragma once

// Events for the page, from any thread, in one FIFO that the window's thread drains in order, so a
// card event always reaches the page before the history event that followed it.

#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace lumacrest {

struct PushedEvent {
    std::string name;
    std::string payload;  // compact JSON
    bool operator==(const PushedEvent&) const = default;
};

// Names of letters, digits and "-", "/", ":", "_".
bool is_valid_event_name(std::string_view name);

class EventQueue {
public:
    // `wake` is called, from the pushing thread, when the queue goes from empty to not empty; it
    // must arrange for `take_all` on the window's thread and must not block.
    explicit EventQueue(std::function<void()> wake);

    // An invalid name is dropped silently.
    void push(PushedEvent event);
    // Everything queued so far, oldest first.
    std::vector<PushedEvent> take_all();

private:
    std::function<void()> m_wake;
    std::mutex m_mutex;
    std::deque<PushedEvent> m_events;
};

}  // namespace lumacrest
