/*
 * Describes the library records: persona photos, history covers, cover templates with their
 * groups, and product logos. Each record is a plain value whose field tuple supplies both the
 * SELECT list and the order in which RowCursor fills the members. A read stops at the first field
 * whose codec fails and returns that error instead of a half-filled record. Logo keywords are
 * treated differently, since their codec turns a failure into an empty list and lets the rest of
 * the row load.
 */
#pragma once

#include "util/record_fields.h"
#include "workspace/vocabulary.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lumacrest {

struct PersonaPhoto {
    std::string id;
    std::string label;
    std::string local_file_path;
    bool is_default = false;
    std::int64_t created_at = 0;
    bool operator==(const PersonaPhoto&) const = default;
};

// Read from `personas`.
template <>
struct RecordFields<PersonaPhoto> {
    using R = PersonaPhoto;
    static constexpr std::string_view name = "PersonaPhoto";
    static constexpr std::tuple fields{
        field("id", &R::id, "id"),
        field("label", &R::label, "label"),
        field("localFilePath", &R::local_file_path, "local_file_path"),
        field("isDefault", &R::is_default, "is_default"),
        field("createdAt", &R::created_at, "created_at"),
    };
};

struct HistoryCover {
    std::string id;
    // The project's id and name are read from the cover's own row, without a join to projects, so
    // the cover can be read whether or not the project row still exists.
    std::string project_id_snapshot;
    std::string project_name_snapshot;
    std::string workflow_id;
    std::string aspect_ratio;
    std::string quality_tier;
    std::string title_snapshot;
    std::string local_file_path;
    // None and empty text are distinct here, both in comparison and to code that tests whether a
    // warning is present.
    std::optional<std::string> export_warning;
    std::int64_t created_at = 0;
    bool operator==(const HistoryCover&) const = default;
};

// Read from `history_covers`.
template <>
struct RecordFields<HistoryCover> {
    using R = HistoryCover;
    static constexpr std::string_view name = "HistoryCover";
    static constexpr std::tuple fields{
        field("id", &R::id, "id"),
        field("projectIdSnapshot", &R::project_id_snapshot, "project_id_snapshot"),
        field("projectNameSnapshot", &R::project_name_snapshot, "project_name_snapshot"),
        field("workflowId", &R::workflow_id, "workflow_id"),
        field("aspectRatio", &R::aspect_ratio, "aspect_ratio"),
        field("qualityTier", &R::quality_tier, "quality_tier"),
        field("titleSnapshot", &R::title_snapshot, "title_snapshot"),
        field("localFilePath", &R::local_file_path, "local_file_path"),
        field("exportWarning", &R::export_warning, "export_warning"),
        field("createdAt", &R::created_at, "created_at"),
    };
};

struct TemplateGroup {
    std::string id;
    std::string name;
    // Only carried as data: the field list sets no row order, so a query that needs sorted groups
    // has to add its own ORDER BY.
    std::int64_t sort_order = 0;
    bool is_default = false;
    // Counted by the query at read time. Adding a template to a list in memory does not change it.
    std::uint64_t template_count = 0;
    std::int64_t created_at = 0;
    bool operator==(const TemplateGroup&) const = default;
};

// Read from `template_groups g`, with the number of templates that name the group.
template <>
struct RecordFields<TemplateGroup> {
    using R = TemplateGroup;
    static constexpr std::string_view name = "TemplateGroup";
    // The names need template_groups under the alias g. The subquery keeps one row per group, so a
    // group with no templates is still returned, with a count of 0, and one named by 3 templates
    // gives 3.
    static constexpr std::tuple fields{
        field("id", &R::id, "g.id"),
        field("name", &R::name, "g.name"),
        field("sortOrder", &R::sort_order, "g.sort_order"),
        field("isDefault", &R::is_default, "g.is_default"),
        field("templateCount", &R::template_count, "(SELECT COUNT(*) FROM template_items t WHERE t.group_id = g.id)"),
        field("createdAt", &R::created_at, "g.created_at"),
    };
};

struct CoverTemplateRecord {
    std::string id;
    std::string group_id;
    std::string title;
    std::string local_asset_path;
    // This and the other defaults below serve records built in code. A row read assigns every
    // member from its column, so an empty stored text replaces the default.
    std::string native_aspect_ratio = std::string(kDefaultAspectRatio);
    std::string recommended_workflow_id = std::string(kRecreateWorkflowId);
    std::string example_main_title;
    std::string example_sub_title;
    std::string default_pop_fx = std::string(kKeepOriginalPopFx);
    bool is_builtin = false;
    std::int64_t created_at = 0;
    std::int64_t updated_at = 0;
    bool operator==(const CoverTemplateRecord&) const = default;
};

// Read from `template_items`, its twelve columns in table order.
template <>
struct RecordFields<CoverTemplateRecord> {
    using R = CoverTemplateRecord;
    static constexpr std::string_view name = "CoverTemplateRecord";
    // Reading depends on this order alone, not on the physical order of the table, because the
    // SELECT list names each column.
    static constexpr std::tuple fields{
        field("id", &R::id, "id"),
        field("groupId", &R::group_id, "group_id"),
        field("title", &R::title, "title"),
        field("localAssetPath", &R::local_asset_path, "local_asset_path"),
        field("nativeAspectRatio", &R::native_aspect_ratio, "native_aspect_ratio"),
        field("recommendedWorkflowId", &R::recommended_workflow_id, "recommended_workflow_id"),
        field("exampleMainTitle", &R::example_main_title, "example_main_title"),
        field("exampleSubTitle", &R::example_sub_title, "example_sub_title"),
        field("defaultPopFx", &R::default_pop_fx, "default_pop_fx"),
        field("isBuiltin", &R::is_builtin, "is_builtin"),
        field("createdAt", &R::created_at, "created_at"),
        field("updatedAt", &R::updated_at, "updated_at"),
    };
};

// Groups and templates are separate lists linked by CoverTemplateRecord::group_id. Each group's
// template_count comes from its own query, so it matches the templates list only if both reads saw
// the same data.
struct TemplateLibrarySnapshot {
    std::vector<TemplateGroup> groups;
    std::vector<CoverTemplateRecord> templates;
    bool operator==(const TemplateLibrarySnapshot&) const = default;
};

template <>
struct RecordFields<TemplateLibrarySnapshot> {
    using R = TemplateLibrarySnapshot;
    static constexpr std::string_view name = "TemplateLibrarySnapshot";
    // Neither list names a column, so each has to be read by its own query before the snapshot is
    // put together.
    static constexpr std::tuple fields{
        field("groups", &R::groups),
        field("templates", &R::templates),
    };
};

struct ProductLogoRecord {
    std::string id;
    std::string name;
    std::vector<std::string> keywords;
    std::string local_asset_path;
    bool is_builtin = false;
    std::int64_t created_at = 0;
    std::int64_t updated_at = 0;

    // Stored keywords that are not a JSON array of texts give an empty list.
    static std::vector<std::string> keywords_from_stored(std::string_view text);
    bool operator==(const ProductLogoRecord&) const = default;
};

// `keywords_json`: a value that is not text, or text that is not a JSON array of texts, reads as
// no keywords rather than failing the whole list of logos.
struct StoredKeywordsCodec : DefaultCodec<std::vector<std::string>> {
    // Hides the inherited column read; JSON input and output keep the behaviour of DefaultCodec.
    template <typename Row>
    static Result<std::vector<std::string>> from_column(const Row& row, int column) {
        // The result is tested by hand because TRY would pass the error up and make RowCursor give
        // up the whole logo.
        const auto text = row.text_strict(column);
        if (!text) return std::vector<std::string>{};
        return ProductLogoRecord::keywords_from_stored(*text);
    }
};

// Read from `product_logos`, its seven columns in table order.
template <>
struct RecordFields<ProductLogoRecord> {
    using R = ProductLogoRecord;
    static constexpr std::string_view name = "ProductLogoRecord";
    // RowCursor moves to the next column before it looks at the outcome, so when keywords fall
    // back to an empty list, localAssetPath is still read from the fourth column.
    static constexpr std::tuple fields{
        field("id", &R::id, "id"),
        field("name", &R::name, "name"),
        field<StoredKeywordsCodec>("keywords", &R::keywords, "keywords_json"),
        field("localAssetPath", &R::local_asset_path, "local_asset_path"),
        field("isBuiltin", &R::is_builtin, "is_builtin"),
        field("createdAt", &R::created_at, "created_at"),
        field("updatedAt", &R::updated_at, "updated_at"),
    };
};

}  // namespace lumacrest
