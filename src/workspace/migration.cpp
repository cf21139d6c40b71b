#include "workspace/migration.h"

#include "workspace/workspace_store.h"

namespace lumacrest {

Result<void> migrate_database(const db::Connection& conn) {
    auto tx = TRY(db::Transaction::begin(conn, db::TxMode::Immediate));
    const std::int64_t stored = TRY(conn.query_int64("PRAGMA user_version"));
    if (stored < kSchemaVersion) TRY_VOID(conn.exec("PRAGMA user_version = 9;"));
    return tx.commit();
}

}  // namespace lumacrest
