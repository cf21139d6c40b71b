#pragma once

#include "error/result.h"
#include "workspace/database.h"

#include <string_view>

namespace lumacrest {

// Brings a database of any earlier version to the current schema in one immediate
// transaction, all or nothing. Runs at every open, before the store exists.
Result<void> migrate_database(const db::Connection& conn);
// Adds the column when missing; answers whether it was added.
Result<bool> ensure_column(const db::Connection& conn, std::string_view table, std::string_view column,
                           std::string_view declaration);
// Every result card without its job, with what its project and batch say: the check the migration
// runs at every open.
extern const std::string_view kSelectLegacyCards;

Result<bool> table_has_column(const db::Connection& conn, std::string_view table, std::string_view column);

}  // namespace lumacrest
