/*
 * Parses the workflow and model catalogs from JSON text into lists of records, then indexes each
 * list by its id. The readers report plain text, which load_engine_catalogs wraps in a Storage
 * error naming the catalog at fault. Workflows are read first, so when both texts are broken only
 * that failure is reported.
 */
#include "kie/catalogs.h"

#include "kie/builtin_engine_catalogs.h"

namespace lumacrest {

namespace {

template <typename Record>
JsonResult<std::vector<Record>> read_catalog(std::string_view text) {
    const auto value = TRY(parse_strict_json(text));
    return DefaultCodec<std::vector<Record>>::from_json(value);
}

// The key is a pointer to the member that holds the id, such as &WorkflowDefinition::workflow_id.
template <typename Record, typename Key>
std::map<std::string, Record> keyed_by(std::vector<Record> entries, Key key) {
    std::map<std::string, Record> map;
    for (auto& entry : entries) {
        // Copied, so that the map key does not refer to a string inside the entry being moved
        // from.
        const std::string id = entry.*key;
        map.insert_or_assign(id, std::move(entry));
    }
    return map;
}

}  // namespace

// The map is sorted, so tiers come out in key order and not in the order they were read.
void QualityModelsCodec::write(JsonWriter& out, const QualityModels& tiers) {
    out.begin_object();
    for (const auto& [tier, spec] : tiers) {
        out.key(tier);
        write_record(out, spec);
    }
    out.end_object();
}

// The first tier that cannot be read ends the whole read; no partial map is returned.
JsonResult<QualityModels> QualityModelsCodec::from_json(const Json& value) {
    if (!value.is_object()) return json_fail(invalid_type(value, "a map"));
    QualityModels tiers;
    for (const auto& [tier, spec] : value.items())
        tiers.insert_or_assign(tier, TRY(read_record<WorkflowQualitySpec>(spec)));
    return tiers;
}

Result<EngineCatalogs> load_engine_catalogs(std::string_view workflows_text, std::string_view models_text) {
    auto workflows = read_catalog<WorkflowDefinition>(workflows_text);
    if (!workflows) return fail(StudioError::storage("解析内置 workflows.json 失败：" + workflows.error()));
    auto models = read_catalog<CatalogModelDefinition>(models_text);
    if (!models) return fail(StudioError::storage("解析内置 models.json 失败：" + models.error()));
    return EngineCatalogs{keyed_by(std::move(*workflows), &WorkflowDefinition::workflow_id),
                          keyed_by(std::move(*models), &CatalogModelDefinition::model_id)};
}

Result<EngineCatalogs> load_builtin_engine_catalogs() {
    return load_engine_catalogs(builtin_workflows_json(), builtin_models_json());
}

}  // namespace lumacrest
