/*
 * Keeps engine events in arrival order and lets a test wait for a state of the log. The callbacks
 * add under a mutex and notify; cards() and history() filter a copy taken by events(), so they
 * hold no lock while looping.
 */
#include "support/engine/recording_event_sink.h"

namespace lumacrest::test {

void RecordingEventSink::add(RecordedEvent event) {
    {
        const std::lock_guard lock(m_mutex);
        m_events.push_back(std::move(event));
    }
    m_changed.notify_all();
}

void RecordingEventSink::on_result_card_updated(const ResultCard& card) { add(card); }
void RecordingEventSink::on_history_cover_added(const HistoryCoverAddedEvent& event) { add(event); }

std::vector<RecordedEvent> RecordingEventSink::events() const {
    const std::lock_guard lock(m_mutex);
    return m_events;
}

std::vector<ResultCard> RecordingEventSink::cards() const {
    std::vector<ResultCard> cards;
    for (const auto& event : events()) {
        if (const auto* card = std::get_if<ResultCard>(&event)) cards.push_back(*card);
    }
    return cards;
}

std::vector<HistoryCoverAddedEvent> RecordingEventSink::history() const {
    std::vector<HistoryCoverAddedEvent> added;
    for (const auto& event : events()) {
        if (const auto* cover = std::get_if<HistoryCoverAddedEvent>(&event)) added.push_back(*cover);
    }
    return added;
}

// Events already recorded are looked at before any waiting; the result is false if the condition
// is still unmet after 5 s. `condition` runs with m_mutex held, so it must judge by the vector it
// gets, not call events() or cards(), which lock it again.
bool RecordingEventSink::wait_for(const std::function<bool(const std::vector<RecordedEvent>&)>& condition) const {
    std::unique_lock lock(m_mutex);
    return m_changed.wait_for(lock, std::chrono::seconds(5), [&] { return condition(m_events); });
}

}  // namespace lumacrest::test
