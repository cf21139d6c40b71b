#include "workspace/records/library_records.h"

namespace lumacrest {

OrderedJson PersonaPhoto::to_json() const {
    OrderedJson j;
    j["id"] = id;
    j["label"] = label;
    j["localFilePath"] = local_file_path;
    j["isDefault"] = is_default;
    j["createdAt"] = created_at;
    return j;
}

OrderedJson HistoryCover::to_json() const {
    OrderedJson j;
    j["id"] = id;
    j["projectIdSnapshot"] = project_id_snapshot;
    j["projectNameSnapshot"] = project_name_snapshot;
    j["workflowId"] = workflow_id;
    j["aspectRatio"] = aspect_ratio;
    j["qualityTier"] = quality_tier;
    j["titleSnapshot"] = title_snapshot;
    j["localFilePath"] = local_file_path;
    j["exportWarning"] = optional_text_json(export_warning);
    j["createdAt"] = created_at;
    return j;
}

OrderedJson TemplateGroup::to_json() const {
    OrderedJson j;
    j["id"] = id;
    j["name"] = name;
    j["sortOrder"] = sort_order;
    j["isDefault"] = is_default;
    j["templateCount"] = template_count;
    j["createdAt"] = created_at;
    return j;
}

OrderedJson CoverTemplateRecord::to_json() const {
    OrderedJson j;
    j["id"] = id;
    j["groupId"] = group_id;
    j["title"] = title;
    j["localAssetPath"] = local_asset_path;
    j["nativeAspectRatio"] = native_aspect_ratio;
    j["recommendedWorkflowId"] = recommended_workflow_id;
    j["exampleMainTitle"] = example_main_title;
    j["exampleSubTitle"] = example_sub_title;
    j["defaultPopFx"] = default_pop_fx;
    j["isBuiltin"] = is_builtin;
    j["createdAt"] = created_at;
    j["updatedAt"] = updated_at;
    return j;
}

OrderedJson TemplateLibrarySnapshot::to_json() const {
    OrderedJson j;
    j["groups"] = records_to_json(groups);
    j["templates"] = records_to_json(templates);
    return j;
}

OrderedJson ProductLogoRecord::to_json() const {
    OrderedJson j;
    j["id"] = id;
    j["name"] = name;
    j["keywords"] = keywords;
    j["localAssetPath"] = local_asset_path;
    j["isBuiltin"] = is_builtin;
    j["createdAt"] = created_at;
    j["updatedAt"] = updated_at;
    return j;
}

std::vector<std::string> ProductLogoRecord::keywords_from_stored(std::string_view text) {
    const auto parsed = parse_strict_json(text);
    if (!parsed) return {};
    return read_json_string_list(*parsed).value_or(std::vector<std::string>{});
}

}  // namespace lumacrest
