#pragma once

#include "kie/card_event_sink.h"

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <variant>
#include <vector>

namespace lumacrest::test {

using RecordedEvent = std::variant<ResultCard, HistoryCoverAddedEvent>;

// Keeps every event in the order it arrived, from any thread.
class RecordingEventSink final : public CardEventSink {
public:
    void on_result_card_updated(const ResultCard& card) override;
    void on_history_cover_added(const HistoryCoverAddedEvent& event) override;

    std::vector<RecordedEvent> events() const;
    std::vector<ResultCard> cards() const;
    std::vector<HistoryCoverAddedEvent> history() const;
    // Waits (5 s at most) until the events satisfy the condition; false on time-out.
    bool wait_for(const std::function<bool(const std::vector<RecordedEvent>&)>& condition) const;

private:
    void add(RecordedEvent event);

    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;
    std::vector<RecordedEvent> m_events;
};

}  // namespace lumacrest::test
