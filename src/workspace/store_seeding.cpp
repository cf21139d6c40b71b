/*
 * Seeds the built-in templates and logos under the connection lock, through the same functions as
 * the store's open, which sets force from the database version instead.
 */
#include "workspace/builtin_catalogs.h"
#include "workspace/seeding.h"
#include "workspace/workspace_store.h"

namespace lumacrest {

Result<void> WorkspaceStore::seed_default_templates_if_needed(bool force) {
    auto guard = TRY(lock_conn());
    return seed_builtin_templates(guard.conn(), builtin_templates_json(), force);
}

Result<void> WorkspaceStore::seed_default_logos_if_needed(bool force) {
    auto guard = TRY(lock_conn());
    return seed_builtin_logos(guard.conn(), builtin_logos_json(), force);
}

}  // namespace lumacrest
