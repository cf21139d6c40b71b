/*
 * Checks how a record's field table drives both the SELECT list and the reading of a row.
 * select_columns turns the table into SQL, and RowCursor then takes columns from left to right, so
 * the two must agree on order. The fixture fills a small table that includes one row with a name
 * of the wrong type.
 */
#include "workspace/row_cursor.h"

#include "support/assertions.h"
#include "support/temp_dir.h"

namespace lumacrest {

struct Pair {
    std::string name;
    bool flag = false;
    std::string label;  // written, never stored
    std::int64_t count = 0;
    bool operator==(const Pair&) const = default;
};

// A field without a third argument has no SQL source: it is left out of the SELECT and keeps its
// default when read.
template <>
struct RecordFields<Pair> {
    static constexpr std::string_view name = "Pair";
    static constexpr std::tuple fields{
        field("name", &Pair::name, "p.name"),
        field("flag", &Pair::flag, "p.flag"),
        field("label", &Pair::label),
        field("count", &Pair::count, "(SELECT COUNT(*) FROM t)"),
    };
};

namespace test {
namespace {

class RowCursorTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto opened = db::Connection::open((m_dir / "rows.sqlite3").string());
        ASSERT_OK(opened);
        conn = std::move(*opened);
        // The columns have no declared type, so SQLite stores the values as given, and the 3 stays
        // an integer that can't be read as text.
        ASSERT_OK(
            conn.exec("CREATE TABLE t (name, flag, extra);"
                      "INSERT INTO t VALUES ('a', 2, 'x'), ('b', 0, 'y'), (3, 1, 'z');"));
    }

    // Every row of `SELECT <list> FROM t p` through the cursor: the record, then one more text.
    Result<std::vector<std::pair<Pair, std::string>>> read_all(std::string_view where) {
        auto stmt = TRY(db::Statement::prepare(
            conn, "SELECT " + select_columns<Pair>() + ", p.extra FROM t p " + std::string(where) + " ORDER BY rowid"));
        std::vector<std::pair<Pair, std::string>> rows;
        while (TRY(stmt.step())) {
            // A new cursor for each row starts counting at column 0 again.
            RowCursor row(stmt);
            auto record = TRY(row.next_record<Pair>());
            rows.emplace_back(std::move(record), TRY(row.next<std::string>()));
        }
        return rows;
    }

    TempDir m_dir;
    db::Connection conn;
};

TEST_F(RowCursorTest, SelectListHoldsTheStoredFieldsInTableOrder) {
    EXPECT_EQ(select_columns<Pair>(), "p.name, p.flag, (SELECT COUNT(*) FROM t)");
}

TEST_F(RowCursorTest, ReadsTheRecordThenTheColumnsAfterIt) {
    const auto rows = read_all("WHERE typeof(p.name) = 'text'");
    ASSERT_OK(rows);
    ASSERT_EQ(rows->size(), 2u);
    // The stored flag 2 reads as true, and the count is 3 because the subquery ignores the outer
    // WHERE.
    EXPECT_EQ((*rows)[0].first, (Pair{"a", true, "", 3}));
    EXPECT_EQ((*rows)[0].second, "x");
    EXPECT_EQ((*rows)[1].first, (Pair{"b", false, "", 3}));
}

TEST_F(RowCursorTest, ATypeErrorNamesTheColumnTheCursorCounted) {
    const auto rows = read_all("");
    ASSERT_FALSE(rows.has_value());
    EXPECT_EQ(rows.error(), StudioError::storage("Invalid column type at index: 0, name: name, expected TEXT"));

    auto stmt = db::Statement::prepare(conn, "SELECT 'a', 1, 2.5");
    ASSERT_OK(stmt);
    ASSERT_TRUE(stmt->step().value_or(false));
    RowCursor row(*stmt);
    EXPECT_EQ(row.next<std::string>(), Result<std::string>("a"));
    EXPECT_EQ(row.next<std::int64_t>(), Result<std::int64_t>(1));
    // Two reads came before this one, hence index 2.
    EXPECT_EQ(
        row.next<std::string>(),
        Result<std::string>(fail(StudioError::storage("Invalid column type at index: 2, name: 2.5, expected TEXT"))));
}

}  // namespace
}  // namespace test
}  // namespace lumacrest
