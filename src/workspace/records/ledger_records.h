#pragma once

#include "util/record_fields.h"
#include "workspace/records/canvas_records.h"
#include "workspace/records/generator_card_params.h"
#include "workspace/records/library_records.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace lumacrest {

// The durable record of one paid generation task, as the engine works with it.
struct GenerationJobRecord {
    std::string id;
    std::string result_card_id;
    std::string batch_id;
    std::string project_id_snapshot;
    std::string project_name_snapshot;
    std::string workflow_id;
    bool requires_persona = true;
    std::string aspect_ratio;
    std::string quality_tier;
    std::string bound_model;
    std::string resolution;
    std::string title_snapshot;
    GeneratorCardParams params;
    std::int64_t attempt_seq = 1;
    std::string status;
    std::optional<std::string> task_id;
    bool operator==(const GenerationJobRecord&) const = default;
};

// Read from `generation_jobs`. The record never leaves the backend, so it names columns only and
// has no JSON keys.
template <>
struct RecordFields<GenerationJobRecord> {
    using R = GenerationJobRecord;
    static constexpr std::string_view name = "GenerationJobRecord";
    static constexpr std::tuple fields{
        field("", &R::id, "id"),
        field("", &R::result_card_id, "result_card_id"),
        field("", &R::batch_id, "batch_id"),
        field("", &R::project_id_snapshot, "project_id_snapshot"),
        field("", &R::project_name_snapshot, "project_name_snapshot"),
        field("", &R::workflow_id, "workflow_id"),
        field("", &R::requires_persona, "requires_persona"),
        field("", &R::aspect_ratio, "aspect_ratio"),
        field("", &R::quality_tier, "quality_tier"),
        field("", &R::bound_model, "bound_model"),
        field("", &R::resolution, "resolution"),
        field("", &R::title_snapshot, "title_snapshot"),
        field("", &R::params, "params_snapshot_json"),
        field("", &R::attempt_seq, "attempt_seq"),
        field("", &R::status, "status"),
        field("", &R::task_id, "task_id"),
    };
};

// One ratio of a dispatch: its job and the card that shows it.
struct LedgerEntry {
    GenerationJobRecord job;
    ResultCard card;
    bool operator==(const LedgerEntry&) const = default;
};

// What one dispatch wrote: the batch and one entry per ratio, in the order of the ratios.
struct AppendedBatch {
    GenerationBatch batch;
    std::vector<LedgerEntry> entries;
    bool operator==(const AppendedBatch&) const = default;
};

// A recorded success: the new history cover, and the card when it still shows this attempt.
struct RecordedSuccess {
    std::optional<ResultCard> card;
    HistoryCover cover;
    bool operator==(const RecordedSuccess&) const = default;
};

// A job taken by the resume sweep; the card is none when it was deleted.
struct ClaimedJob {
    GenerationJobRecord job;
    std::optional<ResultCard> card;
    bool operator==(const ClaimedJob&) const = default;
};

// The claimed retry goes on polling the task the service already has (no new charge).
struct ResumePolling {
    GenerationJobRecord job;
    ResultCard card;
    std::string task_id;
    bool operator==(const ResumePolling&) const = default;
};

// The claimed retry runs the whole job again, as a new task.
struct Resubmit {
    GenerationJobRecord job;
    ResultCard card;
    bool operator==(const Resubmit&) const = default;
};

using RetryClaim = std::variant<ResumePolling, Resubmit>;

}  // namespace lumacrest
