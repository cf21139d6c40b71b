/*
 * Reads one value from a store for a test's assertions. Both queries share a helper that runs the
 * statement to its first row and passes it to a reader.
 */
#include "support/store_fixture.h"

namespace lumacrest::test {

namespace {
template <typename Read>
auto query_first(WorkspaceStore& store, std::string_view sql, std::string_view key, Read read) {
    // Held until the function returns, so the column is read under the lock.
    auto guard = store.lock_conn();
    EXPECT_TRUE(guard.has_value());
    auto stmt = db::Statement::prepare(guard->conn(), sql);
    EXPECT_TRUE(stmt.has_value()) << sql;
    // An empty key binds nothing.
    if (!key.empty()) stmt->bind_all(key);
    const auto row = stmt->step();
    EXPECT_TRUE(row.has_value() && *row) << sql;
    return read(*stmt);
}
}  // namespace

std::int64_t query_int(WorkspaceStore& store, std::string_view sql, std::string_view key) {
    return query_first(store, sql, key, [](const db::Statement& s) { return s.column_int64(0); });
}

std::string query_text(WorkspaceStore& store, std::string_view sql, std::string_view key) {
    return query_first(store, sql, key, [](const db::Statement& s) { return s.column_text(0); });
}

}  // namespace lumacrest::test
