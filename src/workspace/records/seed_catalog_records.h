#pragma once

// The rows of the built-in seed lists as the store reads them. Keys the store does not use
// (a template's `category`) are skipped.

#include "util/record_fields.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lumacrest {

struct SeedBuiltinTemplateRaw {
    std::string template_id;
    std::string title;
    std::string native_aspect_ratio;
    std::string local_asset_path;
    std::string recommended_workflow_id;
    // Absent means empty; null is refused.
    std::string example_main_title;
    // Absent or null: empty when stored.
    std::optional<std::string> example_sub_title;
    // Absent or null: "keep_original" when stored.
    std::optional<std::string> default_pop_fx;
    bool operator==(const SeedBuiltinTemplateRaw&) const = default;
};

template <>
struct RecordFields<SeedBuiltinTemplateRaw> {
    using R = SeedBuiltinTemplateRaw;
    static constexpr std::string_view name = "SeedBuiltinTemplateRaw";
    static constexpr std::tuple fields{
        field("template_id", &R::template_id),
        field("title", &R::title),
        field("native_aspect_ratio", &R::native_aspect_ratio),
        field("local_asset_path", &R::local_asset_path),
        field("recommended_workflow_id", &R::recommended_workflow_id),
        optional_field("example_main_title", &R::example_main_title),
        optional_field("example_sub_title", &R::example_sub_title),
        optional_field("default_pop_fx", &R::default_pop_fx),
    };
};

struct SeedBuiltinLogoRaw {
    std::string id;
    std::string name;
    std::vector<std::string> keywords;
    std::string local_asset_path;
    bool operator==(const SeedBuiltinLogoRaw&) const = default;
};

template <>
struct RecordFields<SeedBuiltinLogoRaw> {
    using R = SeedBuiltinLogoRaw;
    static constexpr std::string_view name = "SeedBuiltinLogoRaw";
    static constexpr std::tuple fields{
        field("id", &R::id),
        field("name", &R::name),
        field("keywords", &R::keywords),
        field("local_asset_path", &R::local_asset_path),
    };
};

}  // namespace lumacrest
