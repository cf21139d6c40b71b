#include "workspace/workspace_store.h"

#include "util/files.h"
#include "workspace/migration.h"
#include "workspace/schema.h"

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

}  // namespace

WorkspaceStore::WorkspaceStore(std::filesystem::path data_root, DataRootLock lock, db::Connection conn)
    : m_data_root(std::move(data_root)), m_root_lock(std::move(lock)), m_conn(std::move(conn)) {}

Result<std::shared_ptr<WorkspaceStore>> WorkspaceStore::open(const std::filesystem::path& data_root) {
    TRY(make_directories(data_root));
    // Taken before anything else is touched, so a second process changes nothing.
    auto root_lock = TRY(DataRootLock::acquire(data_root));
    for (const auto folder : kManagedFolders) TRY(make_directories(data_root / folder));

    auto conn = TRY(open_database(data_root / kDatabaseFileName));
    // The version before the migration decides whether the built-in library is reseeded, so an
    // unreadable one must stop the open rather than pass for a new database.
    [[maybe_unused]] const std::int64_t prior_version = TRY(conn.query_int64("PRAGMA user_version"));
    TRY(create_missing_tables(conn));
    TRY(migrate_database(conn));

    std::shared_ptr<WorkspaceStore> store(new WorkspaceStore(data_root, std::move(root_lock), std::move(conn)));
    TRY(store->ensure_default_project());
    return store;
}

WorkspaceStore::ConnGuard::ConnGuard(WorkspaceStore& store)
    : m_lock(store.m_mutex), m_store(&store), m_uncaught(std::uncaught_exceptions()) {}

WorkspaceStore::ConnGuard::~ConnGuard() {
    // An operation that aborts by an exception while holding the lock may have left the
    // connection half-way through its work: nothing may use it after that.
    if (m_lock.owns_lock() && std::uncaught_exceptions() > m_uncaught) m_store->m_poisoned = true;
}

Result<WorkspaceStore::ConnGuard> WorkspaceStore::lock_conn() {
    ConnGuard guard(*this);
    if (m_poisoned) return fail(StudioError::storage(std::string(kPoisonedMessage)));
    return guard;
}

}  // namespace lumacrest
