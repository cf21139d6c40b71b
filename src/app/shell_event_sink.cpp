#include "app/shell_event_sink.h"

#include "util/record_fields.h"

namespace lumacrest {

namespace {

// Called from job threads, which have no one to report to: an event that cannot be written or
// queued is lost, and the page reads the stored state on its next load.
template <typename Record>
void push_quietly(EventQueue& queue, std::string_view name, const Record& record) noexcept {
    try {
        queue.push({std::string(name), to_json_text(record)});
    } catch (...) {}
}

}  // namespace

void ShellEventSink::on_result_card_updated(const ResultCard& card) { push_quietly(*m_queue, kCardUpdatedEvent, card); }

void ShellEventSink::on_history_cover_added(const HistoryCoverAddedEvent& event) {
    push_quietly(*m_queue, kHistoryCoverAddedEvent, event);
}

}  // namespace lumacrest
