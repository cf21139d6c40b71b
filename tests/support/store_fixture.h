#pragma once

#include "support/assertions.h"
#include "support/temp_dir.h"
#include "workspace/workspace_store.h"

#include <gtest/gtest.h>

#include <memory>

namespace lumacrest::test {

// Runs one statement with bound values on the store's connection, failing the test on error.
template <typename... Values>
void run_sql(WorkspaceStore& store, std::string_view sql, const Values&... values) {
    auto guard = store.lock_conn();
    ASSERT_TRUE(guard.has_value());
    auto stmt = db::Statement::prepare(guard->conn(), sql);
    ASSERT_TRUE(stmt.has_value()) << stmt.error().message();
    stmt->bind_all(values...);
    auto ran = stmt->run();
    ASSERT_TRUE(ran.has_value()) << ran.error().message();
}

// The first column of the first row, with an optional key bound as ?1.
std::int64_t query_int(WorkspaceStore& store, std::string_view sql, std::string_view key = {});
std::string query_text(WorkspaceStore& store, std::string_view sql, std::string_view key = {});

// A store opened on a fresh temporary data root.
class StoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto opened = WorkspaceStore::open(root());
        ASSERT_TRUE(opened.has_value()) << opened.error().to_string();
        store = std::move(*opened);
    }
    std::filesystem::path root() const { return m_dir.path() / "data"; }

    TempDir m_dir;
    std::shared_ptr<WorkspaceStore> store;
};

}  // namespace lumacrest::test
