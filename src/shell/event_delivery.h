#pragma once

// Pushed events reach the page from one queue, drained on the window's thread in the order they
// were pushed. Only events some listener of the page waits for are sent in.

#include "app/pushed_events.h"
#include "shell/event_listeners.h"

#include <webkit2/webkit2.h>

#include <memory>

namespace lumacrest {

class EventDelivery {
public:
    EventDelivery(WebKitWebView* web_view, EventListeners& listeners);
    EventDelivery(const EventDelivery&) = delete;
    EventDelivery& operator=(const EventDelivery&) = delete;

    // The queue the engine's sink and the drop handling push into.
    const std::shared_ptr<EventQueue>& queue() const { return m_queue; }

private:
    static gboolean drain(gpointer self);
    void deliver(const PushedEvent& event);

    WebKitWebView* m_web_view;
    EventListeners& m_listeners;
    std::shared_ptr<EventQueue> m_queue;
};

}  // namespace lumacrest
