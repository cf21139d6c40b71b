#pragma once

// Seeding of the built-in templates and logos into the library. Each run adds the catalog
// entries that are neither stored nor deleted by the user and keeps every stored row; a forced
// run, made once after an upgrade, also retires the old built-in templates and refreshes the
// built-in logos that still show their built-in image. Every function that takes a connection
// expects the connection lock held by the caller.

#include "error/result.h"
#include "workspace/database.h"
#include "workspace/records/seed_catalog_records.h"

#include <array>
#include <string_view>
#include <vector>

namespace lumacrest {

// Built-in templates of earlier releases, removed by a forced run without a tombstone.
inline constexpr std::array<std::string_view, 6> kRetiredBuiltinTemplateIds = {
    "tpl_shock_001", "tpl_review_002", "tpl_biz_003", "tpl_story_004", "tpl_style_005", "tpl_shock_006"};

// The seed lists, read strictly: a missing or repeated key, a wrong type or trailing text makes
// the whole list unreadable (`Storage`, the reader's detail in the list's own message).
Result<std::vector<SeedBuiltinTemplateRaw>> read_template_catalog(std::string_view text);
Result<std::vector<SeedBuiltinLogoRaw>> read_logo_catalog(std::string_view text);

// One deferred transaction each, all or nothing; an unreadable catalog touches nothing.
// Templates are stamped now + their position in the catalog, logos now − their position.
Result<void> seed_builtin_templates(const db::Connection& conn, std::string_view catalog, bool force);
Result<void> seed_builtin_logos(const db::Connection& conn, std::string_view catalog, bool force);

}  // namespace lumacrest
