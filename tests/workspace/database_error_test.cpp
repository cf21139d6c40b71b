/*
 * Checks how a failed SQLite call becomes a storage error and which text it carries. The fixture
 * provokes a real duplicate-key failure, so the connection still holds that message when the tests
 * ask for errors with matching and differing codes. The connection's message is used only for the
 * code it belongs to; otherwise the general text of the code is expected, and a fixed text when
 * there is neither connection nor code.
 */
#include "workspace/database.h"

#include "support/assertions.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <optional>

namespace lumacrest {
namespace {

// A connection whose last statement failed on a duplicate key.
class DatabaseError : public ::testing::Test {
protected:
    void SetUp() override {
        auto opened = db::Connection::open((m_dir.path() / "t.sqlite3").string());
        ASSERT_OK(opened);
        m_conn = std::move(*opened);
        ASSERT_OK(m_conn.exec("CREATE TABLE t (id INTEGER PRIMARY KEY); INSERT INTO t VALUES (1);"));
        // Has to be the last statement run on the connection, because SQLite keeps the message of
        // the most recent call only.
        const auto dup = m_conn.exec("INSERT INTO t VALUES (1)");
        ASSERT_FALSE(dup);
        m_duplicate = dup.error();
    }

    test::TempDir m_dir;
    db::Connection m_conn;
    // Empty until the insert has failed; a fatal assertion in SetUp keeps the test bodies from
    // running without it.
    std::optional<StudioError> m_duplicate;
};

TEST_F(DatabaseError, FailedStatementCarriesLibraryText) {
    EXPECT_EQ(m_duplicate->kind(), ErrorKind::Storage);
    EXPECT_EQ(m_duplicate->to_string(), "本地存储读写异常：UNIQUE constraint failed: t.id");
}

TEST_F(DatabaseError, ConnectionTextOnlyWhileItDescribesTheCode) {
    struct Case {
        const char* name;
        int code;
        sqlite3* db;
        const char* message;
    };
    const Case cases[] = {
        {"same code uses the connection's text", SQLITE_CONSTRAINT_PRIMARYKEY, m_conn.handle(),
         "UNIQUE constraint failed: t.id"},
        {"another code uses the code's own text", SQLITE_BUSY, m_conn.handle(), "database is locked"},
        {"primary code of the same failure is another code", SQLITE_CONSTRAINT, m_conn.handle(), "constraint failed"},
        {"no connection", SQLITE_BUSY, nullptr, "database is locked"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const StudioError e = db::database_error(c.code, c.db);
        EXPECT_EQ(e.kind(), ErrorKind::Storage);
        EXPECT_EQ(e.message(), c.message);
    }
}

TEST(DatabaseErrorWithoutConnection, HasAFixedText) {
    EXPECT_EQ(db::database_error(nullptr), StudioError::storage("unknown database error"));
}

}  // namespace
}  // namespace lumacrest
