#include "workspace/records/canvas_records.h"

#include "error/result.h"

namespace lumacrest {

OrderedJson CanvasViewport::to_json() const {
    OrderedJson j;
    j["x"] = x;
    j["y"] = y;
    j["zoom"] = zoom;
    return j;
}

std::string CanvasViewport::to_json_text() const { return json_dump(to_json()); }

JsonResult<CanvasViewport> CanvasViewport::from_json(const Json& value) {
    const auto record = TRY(JsonRecord::from_complete(value, "CanvasViewport", 3));
    CanvasViewport v;
    v.x = TRY(record.required<double>(0, "x", read_json_f64));
    v.y = TRY(record.required<double>(1, "y", read_json_f64));
    v.zoom = TRY(record.required<double>(2, "zoom", read_json_f64));
    return v;
}

JsonResult<CanvasViewport> CanvasViewport::from_json_text(std::string_view text) {
    const auto value = TRY(parse_strict_json(text));
    return from_json(value);
}

JsonResult<NodePositionPatch> NodePositionPatch::from_json(const Json& value) {
    const auto record = TRY(JsonRecord::from_complete(value, "NodePositionPatch", 4));
    NodePositionPatch p;
    p.id = TRY(record.required<std::string>(0, "id", read_json_string));
    p.node_kind = TRY(record.required<std::string>(1, "nodeKind", read_json_string));
    p.pos_x = TRY(record.required<double>(2, "posX", read_json_f64));
    p.pos_y = TRY(record.required<double>(3, "posY", read_json_f64));
    return p;
}

JsonResult<std::optional<CanvasViewport>> read_optional_viewport_argument(const Json& args) {
    if (!args.is_object()) return std::optional<CanvasViewport>{};
    const auto it = args.find("viewport");
    if (it == args.end() || it->is_null()) return std::optional<CanvasViewport>{};
    return std::optional<CanvasViewport>{TRY(CanvasViewport::from_json(*it))};
}

JsonResult<std::vector<NodePositionPatch>> read_positions_argument(const Json& value) {
    if (!value.is_array()) return json_fail(invalid_type(value, "a sequence"));
    std::vector<NodePositionPatch> out;
    out.reserve(value.size());
    for (const auto& element : value) out.push_back(TRY(NodePositionPatch::from_json(element)));
    return out;
}

OrderedJson CanvasProjectSummary::to_json() const {
    OrderedJson j;
    j["id"] = id;
    j["name"] = name;
    j["generatorCount"] = generator_count;
    j["resultCount"] = result_count;
    j["createdAt"] = created_at;
    j["updatedAt"] = updated_at;
    return j;
}

OrderedJson GeneratorCard::to_json() const {
    OrderedJson j;
    j["id"] = id;
    j["projectId"] = project_id;
    j["workflowId"] = workflow_id;
    j["sourceResultCardId"] = optional_text_json(source_result_card_id);
    j["posX"] = pos_x;
    j["posY"] = pos_y;
    j["params"] = params.to_json();
    j["createdAt"] = created_at;
    j["updatedAt"] = updated_at;
    return j;
}

OrderedJson GenerationBatch::to_json() const {
    OrderedJson j;
    j["id"] = id;
    j["projectId"] = project_id;
    j["generatorCardId"] = generator_card_id;
    j["workflowId"] = workflow_id;
    j["requiresPersona"] = requires_persona;
    j["batchIndex"] = batch_index;
    j["qualityTier"] = quality_tier;
    j["boundModel"] = bound_model;
    j["resolution"] = resolution;
    j["promptSnapshot"] = prompt_snapshot;
    j["paramsSnapshot"] = params_snapshot.to_json();
    j["createdAt"] = created_at;
    return j;
}

OrderedJson ResultCard::to_json() const {
    OrderedJson j;
    j["id"] = id;
    j["jobId"] = job_id;
    j["projectId"] = project_id;
    j["batchId"] = batch_id;
    j["batchIndex"] = batch_index;
    j["generatorCardId"] = generator_card_id;
    j["aspectRatio"] = aspect_ratio;
    j["titleSnapshot"] = title_snapshot;
    j["posX"] = pos_x;
    j["posY"] = pos_y;
    j["attemptSeq"] = attempt_seq;
    j["revision"] = revision;
    j["status"] = status;
    j["taskId"] = optional_text_json(task_id);
    j["historyCoverId"] = optional_text_json(history_cover_id);
    j["localFilePath"] = optional_text_json(local_file_path);
    j["exportWarning"] = optional_text_json(export_warning);
    j["errorCode"] = optional_text_json(error_code);
    j["errorMessage"] = optional_text_json(error_message);
    j["createdAt"] = created_at;
    j["updatedAt"] = updated_at;
    return j;
}

OrderedJson CanvasImageCard::to_json() const {
    OrderedJson j;
    j["id"] = id;
    j["projectId"] = project_id;
    j["title"] = title;
    j["aspectRatio"] = aspect_ratio;
    j["naturalWidth"] = natural_width;
    j["naturalHeight"] = natural_height;
    j["localFilePath"] = local_file_path;
    j["posX"] = pos_x;
    j["posY"] = pos_y;
    j["createdAt"] = created_at;
    j["updatedAt"] = updated_at;
    return j;
}

OrderedJson CanvasProjectSnapshot::to_json() const {
    OrderedJson j;
    j["project"] = project.to_json();
    j["viewport"] = viewport.to_json();
    j["generatorCards"] = records_to_json(generator_cards);
    j["batches"] = records_to_json(batches);
    j["resultCards"] = records_to_json(result_cards);
    j["imageCards"] = records_to_json(image_cards);
    return j;
}

}  // namespace lumacrest
