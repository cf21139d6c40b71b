/*
 * Builds SQLite files in older table layouts, fills them with rows and renders a database as text
 * that can be compared. A shape passes through legacy_schema_sql to become CREATE TABLE
 * statements, which create_legacy_database runs before it stamps the version and hands the open
 * connection to the caller. The insert helpers then write through that connection and name only
 * columns that no shape can leave out, so one helper serves old and newer layouts alike.
 * rows_as_text and dump_database turn the outcome into sorted lines, so that a test can compare
 * whole databases before and after a step.
 */
#pragma once

// Databases as older builds left them: hand-written tables that lack the columns later builds
// added, filled through a bare connection (foreign keys off, as those builds could leave rows
// whose parents are gone). Header-only so that the benchmarks can build the same files.

#include "workspace/database.h"
#include "workspace/schema.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace lumacrest::test {

// The columns a database lacks, as "table.column" of the columns the migration adds, and
// whether it predates the job ledger.
struct LegacyShape {
    // Only a key whose column is marked added_later in legacy_tables() has an effect. A base
    // column such as "projects.name", or a misspelled key, is ignored without an error and the
    // column is still created.
    std::set<std::string> missing;
    // When false, generation_jobs is left out as a whole, whatever `missing` says about its
    // columns.
    bool has_jobs_table = true;

    // Every added column missing and no job ledger.
    static LegacyShape oldest() {
        // The generation_jobs key changes nothing in this shape, because the false below already
        // drops the whole table. It keeps the list equal to the set of columns marked added_later,
        // so a new entry there belongs here too.
        return {
            {"app_settings.has_customized_ratios", "projects.seeded_initial_card", "generation_batches.workflow_id",
             "generation_batches.requires_persona", "generation_batches.bound_model", "generation_batches.resolution",
             "result_cards.job_id", "result_cards.title_snapshot", "result_cards.attempt_seq", "result_cards.revision",
             "result_cards.export_warning", "generation_jobs.export_warning", "history_covers.export_warning"},
            false};
    }
    // Current tables except the given columns.
    static LegacyShape without(std::set<std::string> columns) { return {std::move(columns), true}; }
};

namespace legacy_detail {

// One column as it is pasted into CREATE TABLE: the name, a space, then the declaration with its
// type, constraints and default. The views do not own their text, so they must point at string
// literals.
struct ColumnDef {
    std::string_view name;
    std::string_view declaration;
    // True makes the column optional: a shape may then leave it out by naming it. An added column
    // needs a default or must allow NULL, because the insert helpers never give it a value.
    bool added_later = false;
};

// The order of the columns is the order in the created table, and so the order in which SELECT *
// returns them.
struct TableDef {
    std::string_view name;
    std::vector<ColumnDef> columns;
    // Table constraints, each with its own leading comma, since the text is appended straight
    // after the last column. Empty when the table has none.
    std::string_view constraints;
};

// A column that a table already had is declared as the migration would add it, so that rows
// can be written with the base columns only.
inline const std::vector<TableDef>& legacy_tables() {
    // Built on the first call and shared afterwards, so the returned reference stays valid for the
    // rest of the program.
    static const std::vector<TableDef> tables = {
        {"app_settings",
         {{"id", "INTEGER PRIMARY KEY CHECK (id = 1)"},
          {"theme", "TEXT NOT NULL DEFAULT 'light'"},
          {"proxy_mode", "TEXT NOT NULL DEFAULT 'system'"},
          {"manual_proxy_url", "TEXT NOT NULL DEFAULT 'http://127.0.0.1:7890'"},
          {"auto_export_enabled", "INTEGER NOT NULL DEFAULT 0"},
          {"auto_export_dir", "TEXT NOT NULL DEFAULT ''"},
          {"preferred_ratios_json", "TEXT NOT NULL DEFAULT '[\"3:4\"]'"},
          {"has_customized_ratios", "INTEGER NOT NULL DEFAULT 0", true}},
         ""},
        {"projects",
         {{"id", "TEXT PRIMARY KEY"},
          {"name", "TEXT NOT NULL"},
          {"seeded_initial_card", "INTEGER NOT NULL DEFAULT 0", true},
          {"viewport_json", "TEXT NOT NULL DEFAULT '{\"x\":60,\"y\":60,\"zoom\":0.9}'"},
          {"created_at", "INTEGER NOT NULL"},
          {"updated_at", "INTEGER NOT NULL"}},
         ""},
        {"generator_cards",
         {{"id", "TEXT PRIMARY KEY"},
          {"project_id", "TEXT NOT NULL"},
          {"workflow_id", "TEXT NOT NULL"},
          {"source_result_card_id", "TEXT"},
          {"pos_x", "REAL NOT NULL"},
          {"pos_y", "REAL NOT NULL"},
          {"params_json", "TEXT NOT NULL"},
          {"created_at", "INTEGER NOT NULL"},
          {"updated_at", "INTEGER NOT NULL"}},
         ", FOREIGN KEY (project_id) REFERENCES projects(id) ON DELETE CASCADE"},
        {"generation_batches",
         {{"id", "TEXT PRIMARY KEY"},
          {"project_id", "TEXT NOT NULL"},
          {"generator_card_id", "TEXT NOT NULL"},
          {"workflow_id", "TEXT NOT NULL DEFAULT 'viral_cover_recreate_v1'", true},
          {"requires_persona", "INTEGER NOT NULL DEFAULT 1", true},
          {"batch_index", "INTEGER NOT NULL"},
          {"quality_tier", "TEXT NOT NULL"},
          {"bound_model", "TEXT NOT NULL DEFAULT 'gpt-image-2-6/sunburst-image-to-image'", true},
          {"resolution", "TEXT NOT NULL DEFAULT '2K'", true},
          {"prompt_snapshot", "TEXT NOT NULL"},
          {"params_snapshot_json", "TEXT NOT NULL"},
          {"created_at", "INTEGER NOT NULL"}},
         ", FOREIGN KEY (project_id) REFERENCES projects(id) ON DELETE CASCADE"
         ", FOREIGN KEY (generator_card_id) REFERENCES generator_cards(id) ON DELETE CASCADE"},
        {"generation_jobs",
         {{"id", "TEXT PRIMARY KEY"},
          {"result_card_id", "TEXT NOT NULL"},
          {"batch_id", "TEXT NOT NULL"},
          {"project_id_snapshot", "TEXT NOT NULL"},
          {"project_name_snapshot", "TEXT NOT NULL"},
          {"workflow_id", "TEXT NOT NULL"},
          {"requires_persona", "INTEGER NOT NULL"},
          {"aspect_ratio", "TEXT NOT NULL"},
          {"quality_tier", "TEXT NOT NULL"},
          {"bound_model", "TEXT NOT NULL"},
          {"resolution", "TEXT NOT NULL"},
          {"title_snapshot", "TEXT NOT NULL"},
          {"params_snapshot_json", "TEXT NOT NULL"},
          {"attempt_seq", "INTEGER NOT NULL DEFAULT 1"},
          {"status", "TEXT NOT NULL"},
          {"task_id", "TEXT"},
          {"history_cover_id", "TEXT"},
          {"local_file_path", "TEXT"},
          {"export_warning", "TEXT", true},
          {"error_code", "TEXT"},
          {"error_message", "TEXT"},
          {"created_at", "INTEGER NOT NULL"},
          {"updated_at", "INTEGER NOT NULL"}},
         ""},
        {"result_cards",
         {{"id", "TEXT PRIMARY KEY"},
          {"job_id", "TEXT NOT NULL DEFAULT ''", true},
          {"project_id", "TEXT NOT NULL"},
          {"batch_id", "TEXT NOT NULL"},
          {"generator_card_id", "TEXT NOT NULL"},
          {"aspect_ratio", "TEXT NOT NULL"},
          {"title_snapshot", "TEXT NOT NULL DEFAULT ''", true},
          {"pos_x", "REAL NOT NULL"},
          {"pos_y", "REAL NOT NULL"},
          {"attempt_seq", "INTEGER NOT NULL DEFAULT 1", true},
          {"revision", "INTEGER NOT NULL DEFAULT 1", true},
          {"status", "TEXT NOT NULL"},
          {"task_id", "TEXT"},
          {"history_cover_id", "TEXT"},
          {"local_file_path", "TEXT"},
          {"export_warning", "TEXT", true},
          {"error_code", "TEXT"},
          {"error_message", "TEXT"},
          {"created_at", "INTEGER NOT NULL"},
          {"updated_at", "INTEGER NOT NULL"}},
         ", FOREIGN KEY (project_id) REFERENCES projects(id) ON DELETE CASCADE"
         ", FOREIGN KEY (batch_id) REFERENCES generation_batches(id) ON DELETE CASCADE"
         ", FOREIGN KEY (generator_card_id) REFERENCES generator_cards(id) ON DELETE CASCADE"},
        {"history_covers",
         {{"id", "TEXT PRIMARY KEY"},
          {"project_id_snapshot", "TEXT NOT NULL"},
          {"project_name_snapshot", "TEXT NOT NULL"},
          {"workflow_id", "TEXT NOT NULL"},
          {"aspect_ratio", "TEXT NOT NULL"},
          {"quality_tier", "TEXT NOT NULL"},
          {"title_snapshot", "TEXT NOT NULL"},
          {"local_file_path", "TEXT NOT NULL"},
          {"export_warning", "TEXT", true},
          {"created_at", "INTEGER NOT NULL"}},
         ""},
    };
    return tables;
}

}  // namespace legacy_detail

// CREATE TABLE statements of the ledger tables in the given shape, and the settings row.
inline std::string legacy_schema_sql(const LegacyShape& shape) {
    // One statement per table, in the order of the list. For a shape that lacks
    // "projects.seeded_initial_card" the projects table becomes "CREATE TABLE projects (id TEXT
    // PRIMARY KEY, name TEXT NOT NULL, viewport_json ...);".
    std::string sql;
    for (const auto& table : legacy_detail::legacy_tables()) {
        if (table.name == "generation_jobs" && !shape.has_jobs_table) continue;
        sql += "CREATE TABLE " + std::string(table.name) + " (";
        // Tracks whether a column has been written yet rather than testing the index, so that a
        // skipped column never leaves a stray comma behind.
        bool first = true;
        for (const auto& column : table.columns) {
            const std::string key = std::string(table.name) + "." + std::string(column.name);
            // Both conditions are needed: the mark protects the base columns that the insert
            // helpers rely on, and the key picks among the optional ones.
            if (column.added_later && shape.missing.contains(key)) continue;
            if (!first) sql += ", ";
            first = false;
            sql += std::string(column.name) + " " + std::string(column.declaration);
        }
        sql += std::string(table.constraints) + ");\n";
    }
    // Giving the id alone is enough because each other column of app_settings has a default. The
    // id must be 1, or the CHECK of the table refuses the row.
    sql += "INSERT INTO app_settings (id) VALUES (1);\n";
    return sql;
}

// Creates the file with the legacy tables and the given user_version.
inline Result<db::Connection> create_legacy_database(const std::filesystem::path& file, const LegacyShape& shape,
                                                     std::int64_t user_version) {
    // The directory of the file must exist by now; the callers create it or use a temporary one.
    auto conn = TRY(db::Connection::open(file.string()));
    TRY(conn.exec(legacy_schema_sql(shape)));
    TRY(conn.exec("PRAGMA user_version = " + std::to_string(user_version) + ";"));
    return conn;
}

// A file at the current version as a build without the ledger indexes left it: the schema batch
// alone, nothing the migration adds.
inline Result<db::Connection> create_plain_current_database(const std::filesystem::path& file) {
    // Unlike create_legacy_database this uses the real schema text, so a column without a default
    // there must be given by each insert. insert_result_card does not fit such a file, since it
    // leaves out job_id.
    auto conn = TRY(db::Connection::open(file.string()));
    TRY(conn.exec(kSchemaBatch));
    TRY(conn.exec("PRAGMA user_version = " + std::to_string(kSchemaVersion) + ";"));
    return conn;
}

// The times are fixed at 10 and 20, so that dumps are the same on every run. The seeded flag is
// not named and takes its default of 0 where the column exists.
inline Result<void> insert_project(const db::Connection& conn, std::string_view id, std::string_view name) {
    auto insert = TRY(db::Statement::prepare(
        conn, "INSERT INTO projects (id, name, created_at, updated_at) VALUES (?1, ?2, 10, 20)"));
    insert.bind_all(id, name);
    TRY(insert.run());
    return {};
}

// Parameters are an empty JSON object and the position is 0, 0. The project need not exist while
// foreign keys are off, which is how tests leave orphans behind.
inline Result<void> insert_generator_card(const db::Connection& conn, std::string_view id,
                                          std::string_view project_id) {
    auto insert = TRY(db::Statement::prepare(
        conn,
        "INSERT INTO generator_cards (id, project_id, workflow_id, pos_x, pos_y, params_json, created_at, updated_at) "
        "VALUES (?1, ?2, 'viral_cover_recreate_v1', 0, 0, '{}', 10, 20)"));
    insert.bind_all(id, project_id);
    TRY(insert.run());
    return {};
}

// The tests fill this by position, so the order of the fields is part of its use: ids first, then
// the tier, then the parameters.
struct LegacyBatch {
    std::string id;
    std::string project_id;
    std::string generator_card_id;
    // Stored as given and not checked, so a test can write a tier that the migration does not
    // know, such as "8k".
    std::string quality_tier = "2K";
    // Also stored unchecked; text that is no JSON at all is a valid input for a test.
    std::string params_snapshot_json = "{}";
};

// The batch index is always 1 and the creation time 30. Workflow, persona flag, model and
// resolution are not named: where these columns exist they hold the declared defaults until a test
// updates them.
inline Result<void> insert_batch(const db::Connection& conn, const LegacyBatch& batch) {
    auto insert = TRY(db::Statement::prepare(
        conn,
        "INSERT INTO generation_batches (id, project_id, generator_card_id, batch_index, quality_tier, "
        "prompt_snapshot, params_snapshot_json, created_at) VALUES (?1, ?2, ?3, 1, ?4, 'prompt', ?5, 30)"));
    insert.bind_all(batch.id, batch.project_id, batch.generator_card_id, batch.quality_tier,
                    batch.params_snapshot_json);
    TRY(insert.run());
    return {};
}

// Filled by position as well: the four ids, the aspect ratio, the status, then the optional
// values. A new field belongs at the end, or existing initializers would shift.
struct LegacyCard {
    std::string id;
    std::string project_id;
    std::string batch_id;
    std::string generator_card_id;
    std::string aspect_ratio = "3:4";
    std::string status = "succeeded";
    // The optional fields stand for nullable columns: left unset they are stored as NULL, which
    // the dumps show as NULL and not as an empty text.
    std::optional<std::string> task_id = std::nullopt;
    std::optional<std::string> history_cover_id = std::nullopt;
    std::optional<std::string> local_file_path = std::nullopt;
    std::optional<std::string> error_code = std::nullopt;
    std::optional<std::string> error_message = std::nullopt;
    // Different from each other and from the times of projects and batches, so that a job row
    // shows whether its times were taken from the card.
    std::int64_t created_at = 40;
    std::int64_t updated_at = 50;
};

// Job link, title, attempt, revision and export warning are left to the table, because the oldest
// shape has none of these columns. The position 1.5, 2.5 is fixed and appears in dumps as
// r:1.500000 and r:2.500000.
inline Result<void> insert_result_card(const db::Connection& conn, const LegacyCard& card) {
    auto insert = TRY(db::Statement::prepare(
        conn,
        "INSERT INTO result_cards (id, project_id, batch_id, generator_card_id, aspect_ratio, pos_x, pos_y, status, "
        "task_id, history_cover_id, local_file_path, error_code, error_message, created_at, updated_at) "
        "VALUES (?1, ?2, ?3, ?4, ?5, 1.5, 2.5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13)"));
    insert.bind_all(card.id, card.project_id, card.batch_id, card.generator_card_id, card.aspect_ratio, card.status,
                    card.task_id, card.history_cover_id, card.local_file_path, card.error_code, card.error_message,
                    card.created_at, card.updated_at);
    TRY(insert.run());
    return {};
}

// The project is a snapshot in plain text, not a foreign key, so no project row has to exist. The
// path is only a value in the row; no file is written.
inline Result<void> insert_history_cover(const db::Connection& conn, std::string_view id) {
    auto insert = TRY(db::Statement::prepare(
        conn,
        "INSERT INTO history_covers (id, project_id_snapshot, project_name_snapshot, workflow_id, aspect_ratio, "
        "quality_tier, title_snapshot, local_file_path, created_at) "
        "VALUES (?1, 'proj_a', 'A', 'viral_cover_recreate_v1', '3:4', '2K', 'T', '/covers/x.png', 60)"));
    insert.bind_all(id);
    TRY(insert.run());
    return {};
}

namespace legacy_detail {

// The prefix keeps the storage class visible: the integer 1 gives i:1, the text 1 gives '1', so a
// value that changed its type does not compare equal. Floating-point values are printed with six
// decimals, and smaller differences do not show.
inline std::string render_value(sqlite3_stmt* stmt, int column) {
    switch (sqlite3_column_type(stmt, column)) {
    case SQLITE_NULL: return "NULL";
    case SQLITE_INTEGER: return "i:" + std::to_string(sqlite3_column_int64(stmt, column));
    case SQLITE_FLOAT: return "r:" + std::to_string(sqlite3_column_double(stmt, column));
    default: {
        // The text is fetched before the byte count, because the conversion to text can change the
        // length. Passing the length keeps embedded zero bytes. Quotes inside the text are not
        // escaped.
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, column));
        return "'" + std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(stmt, column))) + "'";
    }
    }
}

}  // namespace legacy_detail

// Every row of the query as one line ("column=value | ..."; text quoted, integers as i:N), sorted.
inline Result<std::vector<std::string>> rows_as_text(const db::Connection& conn, const std::string& sql) {
    sqlite3_stmt* stmt = nullptr;
    // A statement that fails to prepare leaves stmt null, so this early return has nothing to
    // finalize.
    if (sqlite3_prepare_v2(conn.handle(), sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK)
        return fail(db::database_error(conn.handle()));
    std::vector<std::string> lines;
    int rc = SQLITE_OK;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        std::string line;
        // The separator follows the last column too, so each line ends in " | " and expected texts
        // must end the same way.
        for (int c = 0; c < sqlite3_column_count(stmt); ++c)
            line += std::string(sqlite3_column_name(stmt, c)) + "=" + legacy_detail::render_value(stmt, c) + " | ";
        lines.push_back(std::move(line));
    }
    // Finalized before the result is checked, so that a failed step releases the statement as
    // well. rc still holds the outcome of the last step.
    sqlite3_finalize(stmt);
    if (rc != SQLITE_DONE) return fail(db::database_error(conn.handle()));
    // Sorting makes the comparison independent of the order in which SQLite returns rows, and it
    // also overrides an ORDER BY in the query. Duplicate rows stay as separate lines.
    std::sort(lines.begin(), lines.end());
    return lines;
}

// The schema, the version and every row of every table, as text to compare.
inline Result<std::string> dump_database(const db::Connection& conn) {
    std::string dump = "user_version=" + std::to_string(TRY(conn.query_int64("PRAGMA user_version"))) + "\n";
    // The stored SQL is part of each line, so a changed column, trigger, view or index shows up.
    // Names starting with sqlite_ are internal objects and are left out.
    const auto schema =
        TRY(rows_as_text(conn, "SELECT type, name, sql FROM sqlite_master WHERE name NOT LIKE 'sqlite_%'"));
    for (const auto& line : schema) dump += line + "\n";
    auto tables =
        TRY(db::Statement::prepare(conn, "SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name"));
    // This statement stays open while each table is read through its own statement on the same
    // connection. Views are not listed here; only their definition is in the dump.
    while (TRY(tables.step())) {
        const std::string name = tables.column_text(0);
        dump += "[" + name + "]\n";
        // The table name goes into the query unquoted, which works for plain identifiers like the
        // ones in this schema.
        for (const auto& row : TRY(rows_as_text(conn, "SELECT * FROM " + name))) dump += row + "\n";
    }
    return dump;
}

}  // namespace lumacrest::test
