#pragma once

#include "util/json.h"
#include "workspace/vocabulary.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace lumacrest {

struct PersonaPhoto {
    std::string id;
    std::string label;
    std::string local_file_path;
    bool is_default = false;
    std::int64_t created_at = 0;

    OrderedJson to_json() const;
    bool operator==(const PersonaPhoto&) const = default;
};

struct HistoryCover {
    std::string id;
    std::string project_id_snapshot;
    std::string project_name_snapshot;
    std::string workflow_id;
    std::string aspect_ratio;
    std::string quality_tier;
    std::string title_snapshot;
    std::string local_file_path;
    std::optional<std::string> export_warning;
    std::int64_t created_at = 0;

    OrderedJson to_json() const;
    bool operator==(const HistoryCover&) const = default;
};

struct TemplateGroup {
    std::string id;
    std::string name;
    std::int64_t sort_order = 0;
    bool is_default = false;
    std::uint64_t template_count = 0;
    std::int64_t created_at = 0;

    OrderedJson to_json() const;
    bool operator==(const TemplateGroup&) const = default;
};

struct CoverTemplateRecord {
    std::string id;
    std::string group_id;
    std::string title;
    std::string local_asset_path;
    std::string native_aspect_ratio = std::string(kDefaultAspectRatio);
    std::string recommended_workflow_id = std::string(kRecreateWorkflowId);
    std::string example_main_title;
    std::string example_sub_title;
    std::string default_pop_fx = "keep_original";
    bool is_builtin = false;
    std::int64_t created_at = 0;
    std::int64_t updated_at = 0;

    OrderedJson to_json() const;
    bool operator==(const CoverTemplateRecord&) const = default;
};

struct TemplateLibrarySnapshot {
    std::vector<TemplateGroup> groups;
    std::vector<CoverTemplateRecord> templates;

    OrderedJson to_json() const;
    bool operator==(const TemplateLibrarySnapshot&) const = default;
};

struct ProductLogoRecord {
    std::string id;
    std::string name;
    std::vector<std::string> keywords;
    std::string local_asset_path;
    bool is_builtin = false;
    std::int64_t created_at = 0;
    std::int64_t updated_at = 0;

    OrderedJson to_json() const;
    // Stored keywords that are not a JSON array of texts give an empty list.
    static std::vector<std::string> keywords_from_stored(std::string_view text);
    bool operator==(const ProductLogoRecord&) const = default;
};

}  // namespace lumacrest
