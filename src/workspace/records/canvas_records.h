#pragma once

#include "util/json.h"
#include "workspace/records/generator_card_params.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lumacrest {

struct CanvasViewport {
    double x = 60.0;
    double y = 60.0;
    double zoom = 0.9;

    OrderedJson to_json() const;
    std::string to_json_text() const;
    // Object (x, y, zoom required; others skipped) or array of exactly three numbers.
    static JsonResult<CanvasViewport> from_json(const Json& value);
    static JsonResult<CanvasViewport> from_json_text(std::string_view text);
    bool operator==(const CanvasViewport&) const = default;
};

struct NodePositionPatch {
    std::string id;
    std::string node_kind;
    double pos_x = 0;
    double pos_y = 0;

    static JsonResult<NodePositionPatch> from_json(const Json& value);
    bool operator==(const NodePositionPatch&) const = default;
};

// The `viewport` argument of a layout save: absent or null is none.
JsonResult<std::optional<CanvasViewport>> read_optional_viewport_argument(const Json& args);
// The `positions` argument: one bad element fails the whole list.
JsonResult<std::vector<NodePositionPatch>> read_positions_argument(const Json& value);

struct CanvasProjectSummary {
    std::string id;
    std::string name;
    std::uint64_t generator_count = 0;
    std::uint64_t result_count = 0;
    std::int64_t created_at = 0;
    std::int64_t updated_at = 0;

    OrderedJson to_json() const;
    bool operator==(const CanvasProjectSummary&) const = default;
};

struct GeneratorCard {
    std::string id;
    std::string project_id;
    std::string workflow_id;
    std::optional<std::string> source_result_card_id;
    double pos_x = 0;
    double pos_y = 0;
    GeneratorCardParams params;
    std::int64_t created_at = 0;
    std::int64_t updated_at = 0;

    OrderedJson to_json() const;
    bool operator==(const GeneratorCard&) const = default;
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
    GeneratorCardParams params_snapshot;
    std::int64_t created_at = 0;

    OrderedJson to_json() const;
    bool operator==(const GenerationBatch&) const = default;
};

struct ResultCard {
    std::string id;
    std::string job_id;
    std::string project_id;
    std::string batch_id;
    std::int64_t batch_index = 1;
    std::string generator_card_id;
    std::string aspect_ratio;
    std::string title_snapshot;
    double pos_x = 0;
    double pos_y = 0;
    std::int64_t attempt_seq = 1;
    std::int64_t revision = 1;
    std::string status;
    std::optional<std::string> task_id;
    std::optional<std::string> history_cover_id;
    std::optional<std::string> local_file_path;
    std::optional<std::string> export_warning;
    std::optional<std::string> error_code;
    std::optional<std::string> error_message;
    std::int64_t created_at = 0;
    std::int64_t updated_at = 0;

    OrderedJson to_json() const;
    bool operator==(const ResultCard&) const = default;
};

struct CanvasImageCard {
    std::string id;
    std::string project_id;
    std::string title;
    std::string aspect_ratio;
    std::uint32_t natural_width = 0;
    std::uint32_t natural_height = 0;
    std::string local_file_path;
    double pos_x = 0;
    double pos_y = 0;
    std::int64_t created_at = 0;
    std::int64_t updated_at = 0;

    OrderedJson to_json() const;
    bool operator==(const CanvasImageCard&) const = default;
};

struct CanvasProjectSnapshot {
    CanvasProjectSummary project;
    CanvasViewport viewport;
    std::vector<GeneratorCard> generator_cards;
    std::vector<GenerationBatch> batches;
    std::vector<ResultCard> result_cards;
    std::vector<CanvasImageCard> image_cards;

    OrderedJson to_json() const;
    bool operator==(const CanvasProjectSnapshot&) const = default;
};

}  // namespace lumacrest
