#pragma once

// The built-in workflow and model catalogs as the engine reads them. Keys the engine does not use
// are skipped; every key it uses is required.

#include "error/result.h"
#include "util/record_fields.h"

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace lumacrest {

struct WorkflowQualitySpec {
    std::string model;
    std::string resolution;
    bool operator==(const WorkflowQualitySpec&) const = default;
};

template <>
struct RecordFields<WorkflowQualitySpec> {
    static constexpr std::string_view name = "WorkflowQualitySpec";
    static constexpr std::tuple fields{
        field("model", &WorkflowQualitySpec::model),
        field("resolution", &WorkflowQualitySpec::resolution),
    };
};

// A JSON object from quality tier to its model and resolution.
using QualityModels = std::map<std::string, WorkflowQualitySpec>;

struct QualityModelsCodec {
    static void write(JsonWriter& out, const QualityModels& tiers);
    static JsonResult<QualityModels> from_json(const Json& value);
};

struct WorkflowDefinition {
    std::string workflow_id;
    bool requires_persona = true;
    QualityModels quality_models;
    std::string default_quality;
    bool operator==(const WorkflowDefinition&) const = default;
};

template <>
struct RecordFields<WorkflowDefinition> {
    using R = WorkflowDefinition;
    static constexpr std::string_view name = "WorkflowDefinition";
    static constexpr std::tuple fields{
        field("workflow_id", &R::workflow_id),
        field("requires_persona", &R::requires_persona),
        field<QualityModelsCodec>("quality_models", &R::quality_models),
        field("default_quality", &R::default_quality),
    };
};

struct ModelResolutionOption {
    std::string resolution;
    double credits = 0;
    bool operator==(const ModelResolutionOption&) const = default;
};

template <>
struct RecordFields<ModelResolutionOption> {
    static constexpr std::string_view name = "ModelResolutionOption";
    static constexpr std::tuple fields{
        field("resolution", &ModelResolutionOption::resolution),
        field("credits", &ModelResolutionOption::credits),
    };
};

struct CatalogModelDefinition {
    std::string model_id;
    std::uint64_t max_ref_images = 0;
    std::vector<ModelResolutionOption> resolutions;
    bool operator==(const CatalogModelDefinition&) const = default;
};

template <>
struct RecordFields<CatalogModelDefinition> {
    using R = CatalogModelDefinition;
    static constexpr std::string_view name = "CatalogModelDefinition";
    static constexpr std::tuple fields{
        field("model_id", &R::model_id),
        field("max_ref_images", &R::max_ref_images),
        field("resolutions", &R::resolutions),
    };
};

// Both catalogs keyed by id; a later entry with the same id replaces an earlier one. Filled once
// and read-only afterwards, so any number of dispatches read them without a lock.
struct EngineCatalogs {
    std::map<std::string, WorkflowDefinition> workflows;
    std::map<std::string, CatalogModelDefinition> models;
};

// Fails with Storage "解析内置 workflows.json 失败：{}" or "解析内置 models.json 失败：{}" and the
// reader's text.
Result<EngineCatalogs> load_engine_catalogs(std::string_view workflows_text, std::string_view models_text);
// The compiled-in catalogs.
Result<EngineCatalogs> load_builtin_engine_catalogs();

}  // namespace lumacrest
