/*
 * Describes the records of a canvas project as plain value types, each paired with a RecordFields
 * specialisation that ties members to JSON keys and, for stored records, to SQL columns or
 * expressions. The field tuple drives both halves of a database read: select_columns joins the
 * expressions and RowCursor reads the values in that same order, so the two stay in step when a
 * field is added or moved. Expressions that use a table alias need a FROM clause that declares it.
 * The viewport, the position patch and the project snapshot name no columns, so a row cannot fill
 * them.
 */
#pragma once

#include "util/record_fields.h"
#include "workspace/records/generator_card_params.h"

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lumacrest {

// The starting values serve a viewport made in code. Reading one from JSON requires all three
// numbers, so they do not fill in for a missing key.
struct CanvasViewport {
    double x = 60.0;
    double y = 60.0;
    double zoom = 0.9;
    // Doubles are compared exactly, so viewports that differ only by a rounding error are unequal.
    bool operator==(const CanvasViewport&) const = default;
};

// Object (x, y, zoom required; others skipped) or array of exactly three numbers.
template <>
struct RecordFields<CanvasViewport> {
    static constexpr std::string_view name = "CanvasViewport";
    // This order is also that of the array form: [60, 80, 0.5] reads as x 60, y 80 and zoom 0.5.
    static constexpr std::tuple fields{
        field("x", &CanvasViewport::x),
        field("y", &CanvasViewport::y),
        field("zoom", &CanvasViewport::zoom),
    };
};

// One element of the positions argument. The kind is kept as plain text and is not checked against
// known kinds here.
struct NodePositionPatch {
    std::string id;
    std::string node_kind;
    double pos_x = 0;
    double pos_y = 0;
    bool operator==(const NodePositionPatch&) const = default;
};

template <>
struct RecordFields<NodePositionPatch> {
    using R = NodePositionPatch;
    static constexpr std::string_view name = "NodePositionPatch";
    // None of these keys is optional: a patch without posX is an error, not a position of 0.
    static constexpr std::tuple fields{
        field("id", &R::id),
        field("nodeKind", &R::node_kind),
        field("posX", &R::pos_x),
        field("posY", &R::pos_y),
    };
};

// The `viewport` argument of a layout save: absent or null is none.
JsonResult<std::optional<CanvasViewport>> read_optional_viewport_argument(const Json& args);
// The `positions` argument: one bad element fails the whole list.
JsonResult<std::vector<NodePositionPatch>> read_positions_argument(const Json& value);

// Stored sizes are i64; below 0 reads as 0, above the u32 range as its largest value.
constexpr std::uint32_t natural_size_from_stored(std::int64_t value) {
    // This is 4294967295, which fits in an i64, so the comparison below runs in the signed type
    // without wrapping.
    constexpr auto kMax = std::numeric_limits<std::uint32_t>::max();
    // Has to come before the cast: -1 converted to u32 would become 4294967295, the largest size
    // instead of the smallest.
    if (value < 0) return 0;
    return value > static_cast<std::int64_t>(kMax) ? kMax : static_cast<std::uint32_t>(value);
}

// Replaces the column read alone; the JSON side stays as inherited from DefaultCodec.
struct NaturalSizeCodec : DefaultCodec<std::uint32_t> {
    template <typename Row>
    static Result<std::uint32_t> from_column(const Row& row, int column) {
        // A column that cannot be read as an integer still fails. Only the range is adjusted: -5
        // gives 0, 1920 stays 1920 and 4294967296 gives 4294967295.
        return natural_size_from_stored(TRY(row.int64_strict(column)));
    }
};

struct CanvasProjectSummary {
    std::string id;
    std::string name;
    // Both counts are worked out by the query, so they describe the moment of the read and do not
    // follow later changes.
    std::uint64_t generator_count = 0;
    std::uint64_t result_count = 0;
    std::int64_t created_at = 0;
    std::int64_t updated_at = 0;
    bool operator==(const CanvasProjectSummary&) const = default;
};

// Read from `projects p`.
template <>
struct RecordFields<CanvasProjectSummary> {
    using R = CanvasProjectSummary;
    static constexpr std::string_view name = "CanvasProjectSummary";
    // Each count is its own subquery on p.id, so a project without cards still gives one row, with
    // 0. Joining both card tables instead would multiply the rows: 2 generator cards and 3 result
    // cards would count as 6.
    static constexpr std::tuple fields{
        field("id", &R::id, "p.id"),
        field("name", &R::name, "p.name"),
        field("generatorCount", &R::generator_count,
              "(SELECT COUNT(*) FROM generator_cards g WHERE g.project_id = p.id)"),
        field("resultCount", &R::result_count, "(SELECT COUNT(*) FROM result_cards r WHERE r.project_id = p.id)"),
        field("createdAt", &R::created_at, "p.created_at"),
        field("updatedAt", &R::updated_at, "p.updated_at"),
    };
};

struct GeneratorCard {
    std::string id;
    std::string project_id;
    std::string workflow_id;
    std::optional<std::string> source_result_card_id;
    double pos_x = 0;
    double pos_y = 0;
    // Kept as one JSON text. Unreadable text gives the default parameters, so a damaged value does
    // not stop the card from loading, but a failed text read of the column does.
    GeneratorCardParams params;
    std::int64_t created_at = 0;
    std::int64_t updated_at = 0;
    // Timestamps take part, so two reads of one card are unequal when only updated_at has changed.
    bool operator==(const GeneratorCard&) const = default;
};

// Read from `generator_cards`.
template <>
struct RecordFields<GeneratorCard> {
    using R = GeneratorCard;
    static constexpr std::string_view name = "GeneratorCard";
    static constexpr std::tuple fields{
        field("id", &R::id, "id"),
        field("projectId", &R::project_id, "project_id"),
        field("workflowId", &R::workflow_id, "workflow_id"),
        field("sourceResultCardId", &R::source_result_card_id, "source_result_card_id"),
        field("posX", &R::pos_x, "pos_x"),
        field("posY", &R::pos_y, "pos_y"),
        field("params", &R::params, "params_json"),
        field("createdAt", &R::created_at, "created_at"),
        field("updatedAt", &R::updated_at, "updated_at"),
    };
};

struct GenerationBatch {
    std::string id;
    std::string project_id;
    std::string generator_card_id;
    std::string workflow_id;
    bool requires_persona = true;
    std::int64_t batch_index = 1;
    std::string quality_tier;
    std::string bound_model;
    std::string resolution;
    std::string prompt_snapshot;
    // Held by value, apart from GeneratorCard::params: changing a card record leaves the batch
    // record as it was.
    GeneratorCardParams params_snapshot;
    std::int64_t created_at = 0;
    bool operator==(const GenerationBatch&) const = default;
};

// Read from `generation_batches`.
template <>
struct RecordFields<GenerationBatch> {
    using R = GenerationBatch;
    static constexpr std::string_view name = "GenerationBatch";
    static constexpr std::tuple fields{
        field("id", &R::id, "id"),
        field("projectId", &R::project_id, "project_id"),
        field("generatorCardId", &R::generator_card_id, "generator_card_id"),
        field("workflowId", &R::workflow_id, "workflow_id"),
        field("requiresPersona", &R::requires_persona, "requires_persona"),
        field("batchIndex", &R::batch_index, "batch_index"),
        field("qualityTier", &R::quality_tier, "quality_tier"),
        field("boundModel", &R::bound_model, "bound_model"),
        field("resolution", &R::resolution, "resolution"),
        field("promptSnapshot", &R::prompt_snapshot, "prompt_snapshot"),
        field("paramsSnapshot", &R::params_snapshot, "params_snapshot_json"),
        field("createdAt", &R::created_at, "created_at"),
    };
};

struct ResultCard {
    std::string id;
    std::string job_id;
    std::string project_id;
    std::string batch_id;
    // Comes through the join and is not a column of the card. A 1 can be the batch's own index or
    // the fallback, so it does not prove that the batch row exists.
    std::int64_t batch_index = 1;
    std::string generator_card_id;
    std::string aspect_ratio;
    std::string title_snapshot;
    double pos_x = 0;
    double pos_y = 0;
    std::int64_t attempt_seq = 1;
    std::int64_t revision = 1;
    std::string status;
    // Absent and empty are different values from here to error_message: an optional holding empty
    // text is not equal to one holding nothing.
    std::optional<std::string> task_id;
    std::optional<std::string> history_cover_id;
    std::optional<std::string> local_file_path;
    std::optional<std::string> export_warning;
    std::optional<std::string> error_code;
    std::optional<std::string> error_message;
    std::int64_t created_at = 0;
    std::int64_t updated_at = 0;
    bool operator==(const ResultCard&) const = default;
};

// Read from `result_cards r LEFT JOIN generation_batches b ON b.id = r.batch_id` (kResultCardSource):
// the batch index comes from the batch, 1 when the batch row is gone.
template <>
struct RecordFields<ResultCard> {
    using R = ResultCard;
    static constexpr std::string_view name = "ResultCard";
    // The r. and b. prefixes are needed because both joined tables have columns such as id,
    // project_id and created_at, and a bare name would be ambiguous.
    static constexpr std::tuple fields{
        field("id", &R::id, "r.id"),
        field("jobId", &R::job_id, "r.job_id"),
        field("projectId", &R::project_id, "r.project_id"),
        field("batchId", &R::batch_id, "r.batch_id"),
        field("batchIndex", &R::batch_index, "COALESCE(b.batch_index, 1)"),
        field("generatorCardId", &R::generator_card_id, "r.generator_card_id"),
        field("aspectRatio", &R::aspect_ratio, "r.aspect_ratio"),
        field("titleSnapshot", &R::title_snapshot, "r.title_snapshot"),
        field("posX", &R::pos_x, "r.pos_x"),
        field("posY", &R::pos_y, "r.pos_y"),
        field("attemptSeq", &R::attempt_seq, "r.attempt_seq"),
        field("revision", &R::revision, "r.revision"),
        field("status", &R::status, "r.status"),
        field("taskId", &R::task_id, "r.task_id"),
        field("historyCoverId", &R::history_cover_id, "r.history_cover_id"),
        field("localFilePath", &R::local_file_path, "r.local_file_path"),
        field("exportWarning", &R::export_warning, "r.export_warning"),
        field("errorCode", &R::error_code, "r.error_code"),
        field("errorMessage", &R::error_message, "r.error_message"),
        field("createdAt", &R::created_at, "r.created_at"),
        field("updatedAt", &R::updated_at, "r.updated_at"),
    };
};

// Use this as the FROM clause whenever the columns come from the ResultCard fields, which rely on
// these two aliases. The LEFT JOIN keeps a card whose batch row is missing; an inner join would
// drop it from the result.
inline constexpr std::string_view kResultCardSource =
    "result_cards r LEFT JOIN generation_batches b ON b.id = r.batch_id";

struct CanvasImageCard {
    std::string id;
    std::string project_id;
    std::string title;
    std::string aspect_ratio;
    // Zero is a possible value, both as the default and from a negative stored size, so test for
    // it before dividing one side by the other.
    std::uint32_t natural_width = 0;
    std::uint32_t natural_height = 0;
    std::string local_file_path;
    double pos_x = 0;
    double pos_y = 0;
    std::int64_t created_at = 0;
    std::int64_t updated_at = 0;
    bool operator==(const CanvasImageCard&) const = default;
};

// Read from `canvas_image_cards`.
template <>
struct RecordFields<CanvasImageCard> {
    using R = CanvasImageCard;
    static constexpr std::string_view name = "CanvasImageCard";
    static constexpr std::tuple fields{
        field("id", &R::id, "id"),
        field("projectId", &R::project_id, "project_id"),
        field("title", &R::title, "title"),
        field("aspectRatio", &R::aspect_ratio, "aspect_ratio"),
        field<NaturalSizeCodec>("naturalWidth", &R::natural_width, "natural_width"),
        field<NaturalSizeCodec>("naturalHeight", &R::natural_height, "natural_height"),
        field("localFilePath", &R::local_file_path, "local_file_path"),
        field("posX", &R::pos_x, "pos_x"),
        field("posY", &R::pos_y, "pos_y"),
        field("createdAt", &R::created_at, "created_at"),
        field("updatedAt", &R::updated_at, "updated_at"),
    };
};

// Gathers one project's records from separate reads. The lists are independent: cards refer to
// batches and to each other by id text, not by pointer or position.
struct CanvasProjectSnapshot {
    CanvasProjectSummary project;
    CanvasViewport viewport;
    std::vector<GeneratorCard> generator_cards;
    std::vector<GenerationBatch> batches;
    std::vector<ResultCard> result_cards;
    std::vector<CanvasImageCard> image_cards;
    bool operator==(const CanvasProjectSnapshot&) const = default;
};

template <>
struct RecordFields<CanvasProjectSnapshot> {
    using R = CanvasProjectSnapshot;
    static constexpr std::string_view name = "CanvasProjectSnapshot";
    // With no column names here, select_columns gives an empty list for this type; fill each
    // member from its own query.
    static constexpr std::tuple fields{
        field("project", &R::project),
        field("viewport", &R::viewport),
        field("generatorCards", &R::generator_cards),
        field("batches", &R::batches),
        field("resultCards", &R::result_cards),
        field("imageCards", &R::image_cards),
    };
};

}  // namespace lumacrest
