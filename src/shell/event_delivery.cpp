#include "shell/event_delivery.h"

namespace lumacrest {

namespace {

// The payload is an argument of the function, never part of its source.
constexpr const char* kDeliverFunction = "window.__LUMACREST_SHELL__.deliver(name, payload);";

void delivered(GObject* web_view, GAsyncResult* result, gpointer) {
    // A page that is gone or a handler that failed loses the event, as any failed delivery does.
    JSCValue* value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(web_view), result, nullptr);
    if (value) g_object_unref(value);
}

}  // namespace

EventDelivery::EventDelivery(WebKitWebView* web_view, EventListeners& listeners)
    : m_web_view(web_view),
      m_listeners(listeners),
      // Always through the loop, also from the window's own thread, so no event is sent from
      // inside the toolkit or command code that pushed it.
      m_queue(std::make_shared<EventQueue>([this] { g_idle_add(drain, this); })) {}

gboolean EventDelivery::drain(gpointer self) {
    auto* delivery = static_cast<EventDelivery*>(self);
    for (const auto& event : delivery->m_queue->take_all()) delivery->deliver(event);
    return G_SOURCE_REMOVE;
}

void EventDelivery::deliver(const PushedEvent& event) {
    if (!m_listeners.has_listeners(event.name)) return;
    // A GVariant string must be UTF-8; payloads are written so, and anything else is dropped.
    if (!g_utf8_validate(event.payload.data(), static_cast<gssize>(event.payload.size()), nullptr)) return;
    GVariantBuilder arguments;
    g_variant_builder_init(&arguments, G_VARIANT_TYPE("a{sv}"));
    g_variant_builder_add(&arguments, "{sv}", "name", g_variant_new_string(event.name.c_str()));
    g_variant_builder_add(&arguments, "{sv}", "payload", g_variant_new_string(event.payload.c_str()));
    webkit_web_view_call_async_javascript_function(m_web_view, kDeliverFunction, -1, g_variant_builder_end(&arguments),
                                                   nullptr, nullptr, nullptr, delivered, nullptr);
}

}  // namespace lumacrest
