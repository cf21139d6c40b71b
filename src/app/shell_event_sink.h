#pragma once

// The engine's events, written as the page reads them and queued for the window.

#include "app/pushed_events.h"
#include "kie/card_event_sink.h"

#include <memory>
#include <string_view>

namespace lumacrest {

inline constexpr std::string_view kCardUpdatedEvent = "generation://card-updated";
inline constexpr std::string_view kHistoryCoverAddedEvent = "generation://history-cover-added";

class ShellEventSink final : public CardEventSink {
public:
    explicit ShellEventSink(std::shared_ptr<EventQueue> queue) : m_queue(std::move(queue)) {}
    void on_result_card_updated(const ResultCard& card) override;
    void on_history_cover_added(const HistoryCoverAddedEvent& event) override;

private:
    std::shared_ptr<EventQueue> m_queue;
};

}  // namespace lumacrest
