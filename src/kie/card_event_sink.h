#pragma once

// How the engine tells the page about what it stored: a result card that changed, and a cover that
// entered the history gallery. Called right after the store change, from any thread; an
// implementation queues the event and never waits for the page.

#include "util/record_fields.h"
#include "workspace/records/canvas_records.h"
#include "workspace/records/library_records.h"

#include <optional>
#include <string>

namespace lumacrest {

// The payload of a history event.
struct HistoryCoverAddedEvent {
    HistoryCover cover;
    // Why the auto-export copy was not written; the cover itself is saved.
    std::optional<std::string> export_warning;
    // The job's result card still existed and was updated (its card event went first).
    bool result_card_present = false;
    bool operator==(const HistoryCoverAddedEvent&) const = default;
};

template <>
struct RecordFields<HistoryCoverAddedEvent> {
    using R = HistoryCoverAddedEvent;
    static constexpr std::string_view name = "HistoryCoverAddedEvent";
    static constexpr std::tuple fields{
        field("cover", &R::cover),
        field("exportWarning", &R::export_warning),
        field("resultCardPresent", &R::result_card_present),
    };
};

class CardEventSink {
public:
    virtual ~CardEventSink() = default;
    virtual void on_result_card_updated(const ResultCard& card) = 0;
    virtual void on_history_cover_added(const HistoryCoverAddedEvent& event) = 0;
};

}  // namespace lumacrest
