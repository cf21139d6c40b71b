/*
 * Wraps the SQLite C interface in owning types that report failures as Result values. A Connection
 * yields Statements, which are bound, stepped and then read column by column; bind errors are held
 * back until the next step so that binds can be chained. A Transaction brackets several statements
 * and undoes them unless commit succeeds. Statements and transactions refer to the connection
 * without owning it, so it must outlive them.
 */
#include "workspace/database.h"

namespace lumacrest::db {

StudioError database_error(sqlite3* db) {
    const char* text = db ? sqlite3_errmsg(db) : nullptr;
    return StudioError::storage(text ? text : "unknown database error");
}

// The comparison needs extended codes on both sides, which open() switches on. A unique violation
// then arrives as 2067 and matches; the basic code 19 would not, and only the generic text would
// be used.
StudioError database_error(int code, sqlite3* db) {
    // The connection's message can belong to another call once it moved on.
    if (db && sqlite3_extended_errcode(db) == code) return database_error(db);
    return StudioError::storage(sqlite3_errstr(code));
}

Result<Connection> Connection::open(const std::string& path) {
    sqlite3* db = nullptr;
    // NOMUTEX turns off SQLite's own locking of the connection, so callers must not use it from
    // two threads at once.
    const int rc =
        sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        StudioError error = db ? database_error(db) : StudioError::storage(sqlite3_errstr(rc));
        // A failed open usually still hands out a handle that has to be closed. The message is
        // taken first because it belongs to that handle; closing a null one does nothing.
        sqlite3_close(db);
        return fail(std::move(error));
    }
    sqlite3_extended_result_codes(db, 1);
    return Connection(db);
}

Connection& Connection::operator=(Connection&& other) noexcept {
    if (this != &other) {
        if (m_db) sqlite3_close(m_db);
        m_db = std::exchange(other.m_db, nullptr);
    }
    return *this;
}

Connection::~Connection() {
    if (m_db) sqlite3_close(m_db);
}

Result<void> Connection::exec(std::string_view sql) const {
    // sqlite3_exec needs a terminated string, which a string_view does not promise.
    const std::string text(sql);
    const int rc = sqlite3_exec(m_db, text.c_str(), nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) return fail(database_error(rc, m_db));
    return {};
}

Result<std::int64_t> Connection::query_int64(std::string_view sql) const {
    auto stmt = TRY(Statement::prepare(*this, sql));
    if (!TRY(stmt.step())) return fail(StudioError::storage("Query returned no rows"));
    return TRY(stmt.int64_strict(0));
}

Result<Statement> Statement::prepare(const Connection& conn, std::string_view sql) {
    sqlite3_stmt* stmt = nullptr;
    // The length is passed, so the text need not be terminated. Only the first statement in it is
    // compiled; batches belong in exec().
    const int rc = sqlite3_prepare_v2(conn.handle(), sql.data(), static_cast<int>(sql.size()), &stmt, nullptr);
    if (rc != SQLITE_OK) {
        sqlite3_finalize(stmt);
        return fail(database_error(rc, conn.handle()));
    }
    return Statement(conn.handle(), stmt);
}

Statement::~Statement() {
    if (m_stmt) sqlite3_finalize(m_stmt);
}

// Keeps the first failure, as later ones in a chain say less about the cause. reset() does not
// clear it.
void Statement::note_bind(int rc) {
    if (rc != SQLITE_OK && m_bind_error == SQLITE_OK) m_bind_error = rc;
}

Statement& Statement::bind(int index, std::string_view text) {
    // SQLITE_TRANSIENT makes SQLite copy the text, so a temporary may be bound and destroyed
    // before the step.
    note_bind(sqlite3_bind_text64(m_stmt, index, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8));
    return *this;
}

Statement& Statement::bind(int index, std::int64_t value) {
    note_bind(sqlite3_bind_int64(m_stmt, index, value));
    return *this;
}

Statement& Statement::bind(int index, double value) {
    note_bind(sqlite3_bind_double(m_stmt, index, value));
    return *this;
}

Statement& Statement::bind(int index, std::nullopt_t) {
    note_bind(sqlite3_bind_null(m_stmt, index));
    return *this;
}

Statement& Statement::bind(int index, const std::optional<std::string>& text) {
    return text ? bind(index, std::string_view(*text)) : bind(index, std::nullopt);
}

Result<bool> Statement::step() {
    if (m_bind_error != SQLITE_OK) return fail(StudioError::storage(sqlite3_errstr(m_bind_error)));
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    return fail(database_error(rc, m_db));
}

// Rows are discarded. An UPDATE that matches nothing answers 0, which is how claims notice that a
// job was already taken.
Result<std::int64_t> Statement::run() {
    while (TRY(step())) {}
    return sqlite3_changes64(m_db);
}

// Bound values survive a reset. SQLite also repeats the error of a failed last step here, so a
// failure does not mean the reset itself went wrong.
Result<void> Statement::reset() {
    const int rc = sqlite3_reset(m_stmt);
    if (rc != SQLITE_OK) return fail(database_error(rc, m_db));
    return {};
}

std::string Statement::column_text(int column) const {
    // The text has to be fetched before its byte count, since fetching may convert the value to
    // UTF-8. Using the count keeps embedded zero bytes; NULL becomes an empty string.
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, column));
    if (!text) return {};
    return std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(m_stmt, column)));
}

StudioError Statement::column_type_error(int column, std::string_view wanted) const {
    const char* name = sqlite3_column_name(m_stmt, column);
    return StudioError::storage("Invalid column type at index: " + std::to_string(column) +
                                ", name: " + (name ? name : "?") + ", expected " + std::string(wanted));
}

// The type is checked first because SQLite converts silently: the text "abc" would otherwise read
// as 0.
Result<std::int64_t> Statement::int64_strict(int column) const {
    if (sqlite3_column_type(m_stmt, column) != SQLITE_INTEGER) return fail(column_type_error(column, "INTEGER"));
    return column_int64(column);
}

// Integers are accepted too, as a whole number may be stored as one; 120 reads as 120.0.
Result<double> Statement::double_strict(int column) const {
    const int type = sqlite3_column_type(m_stmt, column);
    if (type != SQLITE_FLOAT && type != SQLITE_INTEGER) return fail(column_type_error(column, "REAL"));
    return column_double(column);
}

Result<std::string> Statement::text_strict(int column) const {
    if (sqlite3_column_type(m_stmt, column) != SQLITE_TEXT) return fail(column_type_error(column, "TEXT"));
    return column_text(column);
}

Result<std::optional<std::string>> Statement::optional_text_strict(int column) const {
    const int type = sqlite3_column_type(m_stmt, column);
    if (type == SQLITE_NULL) return std::optional<std::string>{};
    if (type != SQLITE_TEXT) return fail(column_type_error(column, "TEXT"));
    return std::optional<std::string>{column_text(column)};
}

Result<Transaction> Transaction::begin(const Connection& conn, TxMode mode) {
    sqlite3* db = conn.handle();
    const char* sql = mode == TxMode::Immediate ? "BEGIN IMMEDIATE" : "BEGIN DEFERRED";
    const int rc = sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) return fail(database_error(rc, db));
    return Transaction(conn);
}

Transaction::~Transaction() { rollback(); }

Result<void> Transaction::commit() {
    if (!m_open) return fail(StudioError::storage("transaction is no longer open"));
    // If COMMIT fails, for instance because the database is busy, m_open stays true and the
    // destructor still rolls back.
    const int rc = sqlite3_exec(m_conn->handle(), "COMMIT", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) return fail(database_error(rc, m_conn->handle()));
    m_open = false;
    return {};
}

void Transaction::rollback() {
    if (!m_open) return;
    m_open = false;
    // Rolling back an already-ended transaction (SQLite can end one itself on some errors) is harmless.
    if (sqlite3_get_autocommit(m_conn->handle()) == 0)
        sqlite3_exec(m_conn->handle(), "ROLLBACK", nullptr, nullptr, nullptr);
}

}  // namespace lumacrest::db
