#include "util/files.h"
#include "util/text.h"
#include "workspace/builtin_catalogs.h"
#include "workspace/migration.h"
#include "workspace/projects.h"
#include "workspace/schema.h"
#include "workspace/seeding.h"
#include "workspace/workspace_store.h"

namespace lumacrest {

namespace {

Result<db::Connection> open_database(const std::filesystem::path& file) {
    auto conn = TRY(db::Connection::open(file.string()));
    TRY(conn.exec("PRAGMA busy_timeout = 5000;"));
    TRY(conn.exec("PRAGMA journal_mode = WAL; PRAGMA foreign_keys = ON;"));
    return conn;
}

// One transaction for the whole batch: a new database then costs one commit, not fifteen.
Result<void> create_missing_tables(const db::Connection& conn) {
    auto tx = TRY(db::Transaction::begin(conn, db::TxMode::Immediate));
    TRY(conn.exec(kSchemaBatch));
    return tx.commit();
}

Result<void> create_missing_indexes(const db::Connection& conn) {
    auto tx = TRY(db::Transaction::begin(conn, db::TxMode::Immediate));
    TRY(conn.exec(kIndexBatch));
    return tx.commit();
}

}  // namespace

Result<std::shared_ptr<WorkspaceStore>> WorkspaceStore::open(const std::filesystem::path& data_root) {
    // Stored paths are texts: under a root that is not UTF-8 a stored cover path would name a
    // file that does not exist.
    if (!is_valid_utf8(data_root.native()))
        return fail(StudioError::storage("数据目录路径不是有效的 UTF-8 文本：" + to_valid_utf8(data_root.native())));
    TRY(make_directories(data_root));
    // Taken before anything else is touched, so a second process changes nothing.
    auto root_lock = TRY(DataRootLock::acquire(data_root));
    for (const auto folder : kManagedFolders) TRY(make_directories(data_root / folder));

    auto conn = TRY(open_database(data_root / kDatabaseFileName));
    // The version before the migration decides whether the built-in library is reseeded, so an
    // unreadable one must stop the open rather than pass for a new database.
    const std::int64_t prior_version = TRY(conn.query_int64("PRAGMA user_version"));
    TRY(create_missing_tables(conn));
    TRY(migrate_database(conn));
    TRY(create_missing_indexes(conn));

    TRY(ensure_default_project_row(conn));
    // Templates reach their current built-in set at version 9, logos theirs at version 7.
    TRY(seed_builtin_templates(conn, builtin_templates_json(), prior_version < 9));
    TRY(seed_builtin_logos(conn, builtin_logos_json(), prior_version < 7));
    return std::shared_ptr<WorkspaceStore>(new WorkspaceStore(data_root, std::move(root_lock), std::move(conn)));
}

}  // namespace lumacrest
