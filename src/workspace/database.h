#pragma once

#include "error/result.h"

#include <sqlite3.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace lumacrest::db {

// A failed statement, row read or transaction: the database library's own text.
StudioError database_error(sqlite3* db);
// The same for a known result code; the connection's text is used only while it still describes it.
StudioError database_error(int code, sqlite3* db);

// Owns one SQLite connection.
class Connection {
public:
    // Opens (creating when missing) for reading and writing, with extended result codes.
    static Result<Connection> open(const std::string& path);

    Connection() = default;
    Connection(Connection&& other) noexcept : m_db(std::exchange(other.m_db, nullptr)) {}
    Connection& operator=(Connection&& other) noexcept;
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    ~Connection();

    sqlite3* handle() const { return m_db; }
    // Runs a batch of statements that bind nothing.
    Result<void> exec(std::string_view sql) const;
    Result<std::int64_t> query_int64(std::string_view sql) const;

private:
    explicit Connection(sqlite3* db) : m_db(db) {}
    sqlite3* m_db = nullptr;
};

// A prepared statement. Values are bound by 1-based index; a failed bind is reported by the next step.
class Statement {
public:
    static Result<Statement> prepare(const Connection& conn, std::string_view sql);

    Statement(Statement&& other) noexcept
        : m_db(other.m_db), m_stmt(std::exchange(other.m_stmt, nullptr)), m_bind_error(other.m_bind_error) {}
    Statement& operator=(Statement&&) = delete;
    Statement(const Statement&) = delete;
    ~Statement();

    Statement& bind(int index, std::string_view text);
    Statement& bind(int index, const char* text) { return bind(index, std::string_view(text)); }
    Statement& bind(int index, const std::string& text) { return bind(index, std::string_view(text)); }
    Statement& bind(int index, std::int64_t value);
    Statement& bind(int index, int value) { return bind(index, static_cast<std::int64_t>(value)); }
    Statement& bind(int index, bool value) { return bind(index, static_cast<std::int64_t>(value ? 1 : 0)); }
    Statement& bind(int index, double value);
    Statement& bind(int index, std::nullopt_t);
    Statement& bind(int index, const std::optional<std::string>& text);

    template <typename... Values>
    Statement& bind_all(const Values&... values) {
        int index = 0;
        (bind(++index, values), ...);
        return *this;
    }

    // Steps once: true when a row is ready, false when the statement is done.
    Result<bool> step();
    // Steps to the end, for statements that return no rows; answers the number of changed rows.
    Result<std::int64_t> run();
    Result<void> reset();

    bool is_null(int column) const { return sqlite3_column_type(m_stmt, column) == SQLITE_NULL; }
    std::int64_t column_int64(int column) const { return sqlite3_column_int64(m_stmt, column); }
    double column_double(int column) const { return sqlite3_column_double(m_stmt, column); }
    std::string column_text(int column) const;
    // Values that must hold their declared type: anything else is a read failure.
    Result<std::int64_t> int64_strict(int column) const;
    Result<double> double_strict(int column) const;
    Result<std::string> text_strict(int column) const;
    Result<std::optional<std::string>> optional_text_strict(int column) const;

private:
    Statement(sqlite3* db, sqlite3_stmt* stmt) : m_db(db), m_stmt(stmt) {}
    void note_bind(int rc);
    StudioError column_type_error(int column, std::string_view wanted) const;

    sqlite3* m_db;
    sqlite3_stmt* m_stmt;
    int m_bind_error = SQLITE_OK;
};

// Prepares one statement, binds the values in order and runs it to the end; answers the number of
// changed rows.
template <typename... Values>
Result<std::int64_t> run_statement(const Connection& conn, std::string_view sql, const Values&... values) {
    auto stmt = TRY(Statement::prepare(conn, sql));
    stmt.bind_all(values...);
    return stmt.run();
}

enum class TxMode { Deferred, Immediate };

// A transaction that rolls back when it leaves scope uncommitted.
class Transaction {
public:
    static Result<Transaction> begin(const Connection& conn, TxMode mode);
    Transaction(Transaction&& other) noexcept : m_conn(other.m_conn), m_open(std::exchange(other.m_open, false)) {}
    Transaction& operator=(Transaction&&) = delete;
    ~Transaction();

    Result<void> commit();
    void rollback();

private:
    explicit Transaction(const Connection& conn) : m_conn(&conn), m_open(true) {}
    const Connection* m_conn;
    bool m_open;
};

}  // namespace lumacrest::db
