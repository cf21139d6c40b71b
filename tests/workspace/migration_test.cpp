/*
 * Tests that an older or damaged database file comes out of the migration with the current
 * columns, a job for each result card and its stored values intact. Most cases follow one path:
 * write a legacy file through a bare connection, run the schema batch and then the migration
 * directly or through WorkspaceStore::open, and read the rows back as text. The schema batch has
 * to come first, because it creates the job table that the migration fills. The cases cover
 * derived columns, fallbacks for lost parents, repeated runs, rollback, the version number and the
 * cost of the scan at each open.
 */
#include "support/assertions.h"
#include "support/temp_dir.h"
#include "workspace/legacy_database.h"
#include "workspace/migration.h"
#include "workspace/records/generator_card_params.h"
#include "workspace/schema.h"
#include "workspace/seeding.h"
#include "workspace/builtin_catalogs.h"
#include "workspace/workspace_store.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <map>
#include <set>

namespace lumacrest::test {
namespace {

// The readers below return a value, so they cannot use the fatal ASSERT macros, which need a void
// function. A failure is recorded and a placeholder returned, here -1, and the test goes on.
std::int64_t int_of(const db::Connection& conn, const std::string& sql) {
    const auto value = conn.query_int64(sql);
    EXPECT_TRUE(value) << sql << ": " << value.error().to_string();
    return value.value_or(-1);
}

// Reads the first column of the first row and ignores further rows. A failed step and a query
// without rows both record a failure and give "<no row>".
std::string text_of(const db::Connection& conn, const std::string& sql) {
    auto stmt = db::Statement::prepare(conn, sql);
    EXPECT_TRUE(stmt) << sql;
    if (!stmt) return "<prepare failed>";
    const auto row = stmt->step();
    EXPECT_TRUE(row && *row) << sql;
    return row && *row ? stmt->column_text(0) : "<no row>";
}

// The lines come back sorted, so two calls can be compared whatever the order of the rows. An
// error gives an empty list and a recorded failure, so two failed queries cannot pass as equal.
std::vector<std::string> lines(const db::Connection& conn, const std::string& sql) {
    auto rows = rows_as_text(conn, sql);
    EXPECT_TRUE(rows) << sql << ": " << rows.error().to_string();
    return rows.value_or(std::vector<std::string>{});
}

// The single row of the query in the form of rows_as_text.
std::string row_of(const db::Connection& conn, const std::string& sql) {
    // Demanding exactly one row keeps a duplicate job or card from going unnoticed behind the
    // first match.
    const auto rows = lines(conn, sql);
    EXPECT_EQ(rows.size(), 1u) << sql;
    return rows.size() == 1 ? rows.front() : "<not one row>";
}

// Asks the migration's own lookup, so the tests and the migration agree on what counts as the same
// column name.
bool has_column(const db::Connection& conn, std::string_view table, std::string_view column) {
    const auto found = table_has_column(conn, table, column);
    EXPECT_TRUE(found);
    return found.value_or(false);
}

// Covers the version, the schema and all table rows, so equality of two dumps means that nothing a
// test can read as text has changed.
std::string dump(const db::Connection& conn) {
    const auto text = dump_database(conn);
    EXPECT_TRUE(text) << text.error().to_string();
    return text.value_or("<dump failed>");
}

// A legacy database file in a temporary data root, filled through a bare connection.
class Migration : public ::testing::Test {
protected:
    // A subdirectory, so that a second store can live beside it in the same temporary directory.
    std::filesystem::path root() const { return m_dir.path() / "data"; }
    // The name the store looks for under its root; under another name the open would not find the
    // legacy tables.
    std::filesystem::path file() const { return root() / kDatabaseFileName; }

    // The root must be created first, since opening the connection comes next. The file stays open
    // in `legacy` for the inserts that follow.
    void create(const LegacyShape& shape, std::int64_t version = 3) {
        std::filesystem::create_directories(root());
        auto conn = create_legacy_database(file(), shape, version);
        ASSERT_TRUE(conn) << conn.error().to_string();
        legacy = std::move(*conn);
    }

    // The database steps of an open on the bare connection: the schema batch, then the migration.
    Result<void> migrate() {
        // The oldest shape has no generation_jobs table. The batch creates it, and only then can
        // the migration write jobs.
        TRY(legacy.exec(kSchemaBatch));
        return migrate_database(legacy);
    }

    // The bare connection is closed before the store opens the file, so the store works on it
    // alone. A test must not use `legacy` after this call.
    Result<std::shared_ptr<WorkspaceStore>> open_store() {
        legacy = db::Connection();
        return WorkspaceStore::open(root());
    }

    // For looking at the file after a failed open, when there is no store whose connection could
    // be borrowed.
    db::Connection reopen() {
        auto conn = db::Connection::open(file().string());
        EXPECT_TRUE(conn);
        return conn ? std::move(*conn) : db::Connection();
    }

    // Declared before the connection, so it is destroyed after it and the file is closed first.
    TempDir m_dir;
    db::Connection legacy;
};

// SQLite itself matches names this way: A to Z equal a to z, and each other character must be the
// same.
TEST(MigrationColumnTest, ColumnNamesCompareWithAsciiCaseFoldingOnly) {
    auto conn = db::Connection::open(":memory:");
    ASSERT_TRUE(conn);
    ASSERT_OK(conn->exec("CREATE TABLE t (job_id TEXT, \"Größe\" TEXT)"));
    // "GRößE" differs from the stored "Größe" only in ASCII letters and matches. "grÖße" has a
    // capital Ö, which is not folded, and "GRÖSSE" also spells ß as SS. A trailing space is part
    // of the name, so "job_id " does not match.
    const std::map<std::string, bool> cases = {
        {"job_id", true}, {"JOB_ID", true},  {"Job_Id", true}, {"job_i", false}, {"job_id ", false},
        {"Größe", true},  {"GRÖSSE", false}, {"größe", true},  {"GRößE", true},  {"grÖße", false},
    };
    for (const auto& [column, expected] : cases) EXPECT_EQ(has_column(*conn, "t", column), expected) << column;
}

// The answer of ensure_column tells whether this call added the column. The migration needs that
// to decide whether values have to be derived.
TEST(MigrationColumnTest, EnsureColumnAddsOnceWithTheDeclaration) {
    auto conn = db::Connection::open(":memory:");
    ASSERT_TRUE(conn);
    ASSERT_OK(conn->exec("CREATE TABLE t (id INTEGER); INSERT INTO t VALUES (1);"));
    // The fallback is the opposite of the expected answer, here and in the next line, so an error
    // fails the check instead of looking like the right result.
    EXPECT_EQ(ensure_column(*conn, "t", "flag", "INTEGER NOT NULL DEFAULT 7").value_or(false), true);
    EXPECT_EQ(ensure_column(*conn, "t", "FLAG", "INTEGER NOT NULL DEFAULT 8").value_or(true), false);
    // The row was stored before the column existed. It reads 7, the default of the first call, so
    // the second call with default 8 changed nothing.
    EXPECT_EQ(int_of(*conn, "SELECT flag FROM t"), 7);
    // A table that does not exist is an error with SQLite's own message, not an answer of false,
    // which would mean that the column is already there.
    const auto missing_table = ensure_column(*conn, "nowhere", "flag", "TEXT");
    ASSERT_FALSE(missing_table);
    EXPECT_EQ(missing_table.error().message(), "no such table: nowhere");
}

// A freshly created store is the measure, so a column or index that is added to the schema but
// forgotten in the migration fails here without a change to the test.
TEST_F(Migration, OldestDatabaseGetsEveryColumnOfANewOne) {
    create(LegacyShape::oldest(), 1);
    // Closes the bare connection before the store takes over the file.
    legacy = db::Connection();
    auto migrated = WorkspaceStore::open(root());
    ASSERT_TRUE(migrated) << migrated.error().to_string();
    auto fresh = WorkspaceStore::open(m_dir.path() / "fresh");
    ASSERT_TRUE(fresh) << fresh.error().to_string();

    // Both guards are held to the end of the test, because the queries below use the connections
    // they lend.
    auto migrated_guard = (*migrated)->lock_conn();
    auto fresh_guard = (*fresh)->lock_conn();
    ASSERT_TRUE(migrated_guard && fresh_guard);
    // The SQL text of the objects is left out on purpose: a table extended by ALTER TABLE has a
    // different text from one created whole, even with the same columns.
    const std::string tables_and_indexes =
        "SELECT type, name, tbl_name FROM sqlite_master WHERE type IN ('table', 'index') ORDER BY name";
    EXPECT_EQ(lines(migrated_guard->conn(), tables_and_indexes), lines(fresh_guard->conn(), tables_and_indexes));
    for (const auto& table :
         {"app_settings", "projects", "generation_batches", "generation_jobs", "result_cards", "history_covers"}) {
        // Added columns come last, so compare the sets of names.
        const std::string columns = std::string("SELECT name FROM pragma_table_info('") + table + "')";
        EXPECT_EQ(lines(migrated_guard->conn(), columns), lines(fresh_guard->conn(), columns)) << table;
    }
    // The file started at version 1. The number is written out, so raising the schema version
    // makes this line fail and asks for a look at the migration.
    EXPECT_EQ(int_of(migrated_guard->conn(), "PRAGMA user_version"), 9);
    // The migration's own defaults for the three columns the table had no default for.
    EXPECT_EQ(text_of(migrated_guard->conn(),
                      "SELECT dflt_value FROM pragma_table_info('generation_batches') WHERE name = 'bound_model'"),
              "'gpt-image-2-6/sunburst-image-to-image'");
    // SQLite reports a default as the expression in the declaration, so the expected text includes
    // the single quotes.
    EXPECT_EQ(text_of(migrated_guard->conn(),
                      "SELECT dflt_value FROM pragma_table_info('generation_batches') WHERE name = 'workflow_id'"),
              "'viral_cover_recreate_v1'");
    EXPECT_EQ(text_of(migrated_guard->conn(),
                      "SELECT dflt_value FROM pragma_table_info('result_cards') WHERE name = 'job_id'"),
              "''");
}

// A lookup by exact spelling would take these columns for absent, and SQLite would then refuse to
// add them as duplicates.
TEST_F(Migration, ColumnsStoredInAnotherCaseCountAsPresent) {
    create(LegacyShape::without({}));
    ASSERT_OK(insert_project(legacy, "proj_cards", "有卡片"));
    ASSERT_OK(insert_generator_card(legacy, "gen_1", "proj_cards"));
    ASSERT_OK(
        legacy.exec("ALTER TABLE projects RENAME COLUMN seeded_initial_card TO Seeded_Initial_Card;"
                    "ALTER TABLE result_cards RENAME COLUMN job_id TO JOB_ID;"
                    "ALTER TABLE history_covers RENAME COLUMN export_warning TO Export_Warning;"));
    // The two steps are run separately here, so that the columns can be counted between them.
    // Tables created by the batch would otherwise look like a change made by the migration.
    ASSERT_OK(legacy.exec(kSchemaBatch));
    const std::string column_counts =
        "SELECT m.name, COUNT(*) FROM sqlite_master m, pragma_table_info(m.name) p "
        "WHERE m.type = 'table' GROUP BY m.name";
    const auto columns_before = lines(legacy, column_counts);

    ASSERT_OK(migrate_database(legacy));

    EXPECT_EQ(lines(legacy, column_counts), columns_before);
    // Not added, so the fix-up of an added flag did not run either.
    EXPECT_EQ(int_of(legacy, "SELECT Seeded_Initial_Card FROM projects WHERE id = 'proj_cards'"), 0);
}

// The expected value is for the project with cards; the empty project must stay at 0 in both
// cases.
struct SeededCase {
    const char* name;
    LegacyShape shape;
    std::int64_t project_with_card;
};

// A flag that was already stored is taken as it is: 0 with cards present may be a true record.
// Only when the column is new is there nothing to trust, and the cards decide.
TEST_F(Migration, OnlyAnAddedSeededFlagMarksProjectsThatHaveCards) {
    const SeededCase cases[] = {
        {"flag added", LegacyShape::without({"projects.seeded_initial_card"}), 1},
        {"flag already stored", LegacyShape::without({}), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own file, since the shape is fixed when the tables are created.
        TempDir dir;
        auto conn = create_legacy_database(dir / "db.sqlite3", c.shape, 3);
        ASSERT_TRUE(conn);
        ASSERT_OK(insert_project(*conn, "proj_cards", "有卡片"));
        ASSERT_OK(insert_project(*conn, "proj_empty", "空"));
        ASSERT_OK(insert_generator_card(*conn, "gen_1", "proj_cards"));
        // A second card on the same project checks that the flag is set to 1 and not to the number
        // of cards.
        ASSERT_OK(insert_generator_card(*conn, "gen_2", "proj_cards"));
        ASSERT_OK(conn->exec(kSchemaBatch));
        ASSERT_OK(migrate_database(*conn));
        EXPECT_EQ(int_of(*conn, "SELECT seeded_initial_card FROM projects WHERE id = 'proj_cards'"),
                  c.project_with_card);
        EXPECT_EQ(int_of(*conn, "SELECT seeded_initial_card FROM projects WHERE id = 'proj_empty'"), 0);
    }
}

// Stored values that no derivation would produce, to see which column was derived.
constexpr const char* kStoredModel = "kling-4-0/image";
// The derivation never gives 4K, not even for the tier 4K, so finding it afterwards shows that the
// stored value was kept.
constexpr const char* kStoredResolution = "4K";
// The model expected for the tier 1K; the other tiers, known or not, are expected to give
// kSunburst.
constexpr const char* kFlare = "gpt-image-2-6/flare-image-to-image";
constexpr const char* kSunburst = "gpt-image-2-6/sunburst-image-to-image";

// `missing` selects which of the two columns the file lacks, and therefore which of them the
// migration has to derive.
struct BatchColumnsCase {
    const char* name;
    std::set<std::string> missing;
    // (bound_model, resolution) of the batches with tier 1K, 2K, 4K and "8k".
    std::vector<std::pair<std::string, std::string>> expected;
};

// GoogleTest finds this overload through the argument's namespace and prints the short name in
// failure messages instead of the bytes of the struct.
void PrintTo(const BatchColumnsCase& c, std::ostream* os) { *os << c.name; }

// Combines the legacy file of the fixture with a parameter, so each case starts from a new
// temporary directory.
class BatchColumns : public Migration, public ::testing::WithParamInterface<BatchColumnsCase> {};

// Model and resolution are decided separately: each is derived from the tier if its column was
// just added, and left alone if it was there before.
TEST_P(BatchColumns, DerivesOnlyTheColumnsThisRunAdded) {
    const auto& c = GetParam();
    create(LegacyShape::without(c.missing));
    ASSERT_OK(insert_project(legacy, "proj_a", "A"));
    ASSERT_OK(insert_generator_card(legacy, "gen_a", "proj_a"));
    // 4K and the unknown "8k" show that the resolution is not a copy of the tier: both are
    // expected to become 2K, while 1K stays 1K.
    const std::vector<std::string> tiers = {"1K", "2K", "4K", "8k"};
    for (std::size_t i = 0; i < tiers.size(); ++i)
        ASSERT_OK(insert_batch(legacy, {"batch_" + std::to_string(i), "proj_a", "gen_a", tiers[i]}));
    // Runs only if the column exists, since SQLite would refuse an UPDATE of an unknown column.
    // The UPDATE has no WHERE and so sets all four batches.
    if (!c.missing.contains("generation_batches.bound_model"))
        ASSERT_OK(legacy.exec(std::string("UPDATE generation_batches SET bound_model = '") + kStoredModel + "'"));
    if (!c.missing.contains("generation_batches.resolution"))
        ASSERT_OK(legacy.exec(std::string("UPDATE generation_batches SET resolution = '") + kStoredResolution + "'"));

    ASSERT_OK(migrate());

    // The index links three things: tiers[i], the row batch_i and expected[i]. Each case therefore
    // needs four expected pairs in the order of the tiers.
    for (std::size_t i = 0; i < tiers.size(); ++i) {
        const std::string where = " FROM generation_batches WHERE id = 'batch_" + std::to_string(i) + "'";
        EXPECT_EQ(text_of(legacy, "SELECT bound_model" + where), c.expected[i].first) << tiers[i];
        EXPECT_EQ(text_of(legacy, "SELECT resolution" + where), c.expected[i].second) << tiers[i];
    }
}

// The third case shows that the resolution follows the tier and not the model: with the stored
// model in place, tier 1K still gives 1K. The last argument turns the case name into the test
// name, so names may hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Migration, BatchColumns,
    ::testing::Values(BatchColumnsCase{"both_added",
                                       {"generation_batches.bound_model", "generation_batches.resolution"},
                                       {{kFlare, "1K"}, {kSunburst, "2K"}, {kSunburst, "2K"}, {kSunburst, "2K"}}},
                      BatchColumnsCase{"model_added_resolution_kept",
                                       {"generation_batches.bound_model"},
                                       {{kFlare, kStoredResolution},
                                        {kSunburst, kStoredResolution},
                                        {kSunburst, kStoredResolution},
                                        {kSunburst, kStoredResolution}}},
                      BatchColumnsCase{
                          "resolution_added_model_kept",
                          {"generation_batches.resolution"},
                          {{kStoredModel, "1K"}, {kStoredModel, "2K"}, {kStoredModel, "2K"}, {kStoredModel, "2K"}}},
                      BatchColumnsCase{"both_stored",
                                       {},
                                       {{kStoredModel, kStoredResolution},
                                        {kStoredModel, kStoredResolution},
                                        {kStoredModel, kStoredResolution},
                                        {kStoredModel, kStoredResolution}}}),
    [](const auto& info) { return std::string(info.param.name); });

// Ends in "id = ", so the caller appends a quoted id. The parameter snapshot is not selected,
// because it is rewritten on the way and needs its own comparison.
constexpr const char* kJobColumns =
    "SELECT id, result_card_id, batch_id, project_id_snapshot, project_name_snapshot, workflow_id, requires_persona, "
    "aspect_ratio, quality_tier, bound_model, resolution, title_snapshot, attempt_seq, status, task_id, "
    "history_cover_id, local_file_path, export_warning, error_code, error_message, created_at, updated_at "
    "FROM generation_jobs WHERE id = ";

// Follows one failed card through the whole derivation. Its ratio, status, task, error and times
// come from the card, the tier and parameters from the batch, the name from the project; the job
// id is "job_mig_" plus the card id.
TEST_F(Migration, LegacyCardGetsAJobFromItsBatchAndProject) {
    create(LegacyShape::oldest());
    ASSERT_OK(insert_project(legacy, "proj_a", "项目 A"));
    ASSERT_OK(insert_generator_card(legacy, "gen_a", "proj_a"));
    // The title has outer spaces and inner quotes: the spaces must be trimmed for the snapshot,
    // the quotes must survive JSON and SQL. The ratio and tier in here repeat the values of the
    // card and batch.
    const std::string params = R"({"mainTitle":"  主标题 \"引号\"  ","aspectRatios":["16:9"],"qualityTier":"1K"})";
    ASSERT_OK(insert_batch(legacy, {"batch_a", "proj_a", "gen_a", "1K", params}));
    LegacyCard card{"res_a", "proj_a", "batch_a", "gen_a", "16:9", "failed"};
    card.task_id = "task_1";
    card.error_code = "TASK_FAILED";
    card.error_message = "服务端失败";
    ASSERT_OK(insert_result_card(legacy, card));
    // Taken before the open, so that the row has only the base columns.
    const auto card_before = row_of(legacy, "SELECT * FROM result_cards");

    auto store = open_store();
    ASSERT_TRUE(store) << store.error().to_string();
    auto guard = (*store)->lock_conn();
    ASSERT_TRUE(guard);
    const auto& conn = guard->conn();

    // With tier 1K the added model and resolution columns become flare and 1K, and these derived
    // values reach the job. That holds only if the batch columns are derived before the jobs are
    // written.
    EXPECT_EQ(row_of(conn, std::string(kJobColumns) + "'job_mig_res_a'"),
              "id='job_mig_res_a' | result_card_id='res_a' | batch_id='batch_a' | project_id_snapshot='proj_a' | "
              "project_name_snapshot='项目 A' | workflow_id='viral_cover_recreate_v1' | requires_persona=i:1 | "
              "aspect_ratio='16:9' | quality_tier='1K' | bound_model='gpt-image-2-6/flare-image-to-image' | "
              "resolution='1K' | title_snapshot='主标题 \"引号\"' | attempt_seq=i:1 | status='failed' | "
              "task_id='task_1' | history_cover_id=NULL | local_file_path=NULL | export_warning=NULL | "
              "error_code='TASK_FAILED' | error_message='服务端失败' | created_at=i:40 | updated_at=i:50 | ");
    // The snapshot in the job is not the stored text but the parameters read and written again, so
    // the expectation takes the same way through GeneratorCardParams.
    const auto parsed = read_record_text<GeneratorCardParams>(params);
    ASSERT_TRUE(parsed);
    EXPECT_EQ(text_of(conn, "SELECT params_snapshot_json FROM generation_jobs"), to_json_text(*parsed));
    EXPECT_EQ(int_of(conn, "SELECT COUNT(*) FROM generation_jobs"), 1);

    // Only the link and the title changed; the columns added by the migration hold their defaults.
    EXPECT_EQ(row_of(conn, "SELECT * FROM result_cards"),
              card_before +
                  "job_id='job_mig_res_a' | title_snapshot='主标题 \"引号\"' | attempt_seq=i:1 | "
                  "revision=i:1 | export_warning=NULL | ");
}

// Each input is at the edge of what can be used: a title of blanks, parameters that are no JSON
// and an attempt below 1. None of them may stop the migration.
TEST_F(Migration, BlankTitleBadSnapshotAndAttemptZero) {
    create(LegacyShape::without({}));
    ASSERT_OK(insert_project(legacy, "proj_a", "A"));
    ASSERT_OK(insert_generator_card(legacy, "gen_a", "proj_a"));
    ASSERT_OK(insert_batch(legacy, {"batch_a", "proj_a", "gen_a", "2K", "not json {"}));
    ASSERT_OK(insert_result_card(legacy, {"res_a", "proj_a", "batch_a", "gen_a", "3:4", "queued"}));
    // The title holds a space, a tab and an ideographic space, so trimming has to know more than
    // ASCII blanks to find it empty. The revision 7 is there to show that it is not reset.
    ASSERT_OK(
        legacy.exec("UPDATE result_cards SET job_id = '', attempt_seq = 0, title_snapshot = ' \t\u3000', "
                    "revision = 7"));

    ASSERT_OK(migrate());

    // Unreadable parameters become the defaults of GeneratorCardParams; the broken text is not
    // carried into the job.
    EXPECT_EQ(text_of(legacy, "SELECT params_snapshot_json FROM generation_jobs WHERE id = 'job_mig_res_a'"),
              to_json_text(GeneratorCardParams{}));
    // The job counts attempts from 1, so 0 is raised there. The card keeps its 0, as the row
    // comparison below shows.
    EXPECT_EQ(int_of(legacy, "SELECT attempt_seq FROM generation_jobs WHERE id = 'job_mig_res_a'"), 1);
    EXPECT_EQ(text_of(legacy, "SELECT title_snapshot FROM generation_jobs WHERE id = 'job_mig_res_a'"),
              "Lumacrest封面");
    EXPECT_EQ(row_of(legacy, "SELECT job_id, title_snapshot, attempt_seq, revision, status FROM result_cards"),
              "job_id='job_mig_res_a' | title_snapshot='Lumacrest封面' | attempt_seq=i:0 | revision=i:7 | "
              "status='queued' | ");
}

// A lost batch and a lost project are separate cases: res_batch still has its batch and must take
// the values from it, while res_orphan has neither.
TEST_F(Migration, CardsWhoseBatchOrProjectIsGoneTakeTheFallbacks) {
    create(LegacyShape::without({}));
    // The batch of a project that was deleted, with values no fallback has.
    ASSERT_OK(insert_batch(legacy, {"batch_kept", "proj_gone", "gen_gone", "4K",
                                    R"({"titleMode":"clean_base","refTemplateTitle":"模板"})"}));
    // Each value differs from the matching fallback, for example persona 0 against 1, so the
    // result shows where it came from. Only batch_kept exists, so no WHERE is needed.
    ASSERT_OK(
        legacy.exec("UPDATE generation_batches SET workflow_id = 'wf_other', requires_persona = 0, "
                    "bound_model = 'kling-4-0/image', resolution = '4K'"));
    ASSERT_OK(insert_result_card(legacy, {"res_orphan", "proj_gone", "batch_gone", "gen_gone", "9:16", "generating"}));
    ASSERT_OK(insert_result_card(legacy, {"res_batch", "proj_gone", "batch_kept", "gen_gone", "4:3", "succeeded"}));

    // Through the open, so that the card updates run with foreign keys on.
    auto store = open_store();
    // The open succeeds although the parents are gone, because SQLite checks the parents of an
    // updated row only when the update sets the key columns. An update that also set batch_id or
    // project_id would fail here.
    ASSERT_TRUE(store) << store.error().to_string();
    auto guard = (*store)->lock_conn();
    ASSERT_TRUE(guard);
    const auto& conn = guard->conn();

    // Ends in "id = " for both lookups below. The aspect ratio is the one value that still comes
    // from the card when batch and project are lost.
    const std::string columns =
        "SELECT project_name_snapshot, workflow_id, requires_persona, aspect_ratio, quality_tier, bound_model, "
        "resolution, title_snapshot FROM generation_jobs WHERE id = ";
    EXPECT_EQ(
        row_of(conn, columns + "'job_mig_res_orphan'"),
        "project_name_snapshot='默认爆款封面画布' | workflow_id='viral_cover_recreate_v1' | requires_persona=i:1 | "
        "aspect_ratio='9:16' | quality_tier='2K' | bound_model='gpt-image-2-6/sunburst-image-to-image' | "
        "resolution='2K' | title_snapshot='Lumacrest封面' | ");
    EXPECT_EQ(text_of(conn, "SELECT params_snapshot_json FROM generation_jobs WHERE id = 'job_mig_res_orphan'"),
              to_json_text(GeneratorCardParams{}));
    // The batch values win over the fallbacks, but the project name falls back. With titleMode
    // clean_base the title is made from the template title 模板 and the suffix _无字底图.
    EXPECT_EQ(row_of(conn, columns + "'job_mig_res_batch'"),
              "project_name_snapshot='默认爆款封面画布' | workflow_id='wf_other' | requires_persona=i:0 | "
              "aspect_ratio='4:3' | quality_tier='4K' | bound_model='kling-4-0/image' | resolution='4K' | "
              "title_snapshot='模板_无字底图' | ");
    EXPECT_EQ(text_of(conn, "SELECT job_id FROM result_cards WHERE id = 'res_orphan'"), "job_mig_res_orphan");
    EXPECT_EQ(text_of(conn, "SELECT title_snapshot FROM result_cards WHERE id = 'res_orphan'"), "Lumacrest封面");
    // The derived title is written to the card as well, so card and job show the same one.
    EXPECT_EQ(text_of(conn, "SELECT title_snapshot FROM result_cards WHERE id = 'res_batch'"), "模板_无字底图");
}

// Four cards differ only in how they are linked: a stored title with no job, a working link, a
// link to a job that is gone, and a migrated id that is already in use.
TEST_F(Migration, StoredTitlesAndExistingJobsAreKept) {
    create(LegacyShape::without({}));
    ASSERT_OK(insert_project(legacy, "proj_a", "A"));
    ASSERT_OK(insert_generator_card(legacy, "gen_a", "proj_a"));
    ASSERT_OK(insert_batch(legacy, {"batch_a", "proj_a", "gen_a", "2K", R"({"mainTitle":"参数标题"})"}));
    // Only the ids are given; the cards begin with an empty job id and an empty title, and the
    // updates below set them apart.
    for (const char* id : {"res_titled", "res_linked", "res_dangling", "res_taken"})
        ASSERT_OK(insert_result_card(legacy, {id, "proj_a", "batch_a", "gen_a"}));
    ASSERT_OK(legacy.exec(
        "UPDATE result_cards SET title_snapshot = '  自己的标题 ' WHERE id = 'res_titled';"
        "UPDATE result_cards SET job_id = 'job_present' WHERE id = 'res_linked';"
        "UPDATE result_cards SET job_id = 'job_gone' WHERE id = 'res_dangling';"
        "INSERT INTO generation_jobs (id, result_card_id, batch_id, project_id_snapshot, project_name_snapshot, "
        "  workflow_id, requires_persona, aspect_ratio, quality_tier, bound_model, resolution, title_snapshot, "
        "  params_snapshot_json, status, created_at, updated_at) VALUES "
        "  ('job_present', 'res_linked', 'batch_a', 'proj_a', 'A', 'wf', 1, '3:4', '2K', 'm', '2K', 'old', '{}', "
        "   'succeeded', 1, 1),"
        "  ('job_mig_res_taken', 'someone_else', 'batch_x', 'proj_x', 'X', 'wf', 1, '3:4', '2K', 'm', '2K', 'old', "
        "   '{}', 'failed', 1, 1);"));
    // Holds the two jobs written above, job_present and job_mig_res_taken, and is compared below
    // with the same two ids after the run.
    const auto jobs_before = lines(legacy, "SELECT * FROM generation_jobs");

    ASSERT_OK(migrate());

    // A stored title that is not blank is taken over exactly, outer spaces included. Trimming
    // applies only to titles derived from the parameters.
    EXPECT_EQ(text_of(legacy, "SELECT title_snapshot FROM generation_jobs WHERE id = 'job_mig_res_titled'"),
              "  自己的标题 ");
    EXPECT_EQ(text_of(legacy, "SELECT title_snapshot FROM result_cards WHERE id = 'res_titled'"), "  自己的标题 ");
    EXPECT_EQ(text_of(legacy, "SELECT job_id FROM result_cards WHERE id = 'res_linked'"), "job_present");
    // A card whose job exists is skipped as a whole: even its empty title is not filled, though
    // the batch has a title to offer.
    EXPECT_EQ(text_of(legacy, "SELECT title_snapshot FROM result_cards WHERE id = 'res_linked'"), "");
    // A link to a job that does not exist counts as no link and is replaced by the migrated id.
    EXPECT_EQ(text_of(legacy, "SELECT job_id FROM result_cards WHERE id = 'res_dangling'"), "job_mig_res_dangling");
    EXPECT_EQ(text_of(legacy, "SELECT title_snapshot FROM generation_jobs WHERE id = 'job_mig_res_dangling'"),
              "参数标题");
    // An existing row under the migrated id is left as it is; the card still points at it.
    EXPECT_EQ(text_of(legacy, "SELECT job_id FROM result_cards WHERE id = 'res_taken'"), "job_mig_res_taken");
    const auto jobs_after = lines(legacy,
                                  "SELECT * FROM generation_jobs WHERE id IN "
                                  "('job_present', 'job_mig_res_taken')");
    EXPECT_EQ(jobs_after, jobs_before);
    // Two jobs were there and two were added, for res_titled and res_dangling. res_linked needed
    // none and res_taken found its id in use.
    EXPECT_EQ(int_of(legacy, "SELECT COUNT(*) FROM generation_jobs"), 4);
}

// The migration runs at each open, so a second run must find nothing to do. The rows cover both
// model derivations, parameters that are valid JSON but no object, and an orphan.
TEST_F(Migration, RunningTwiceIsRunningOnce) {
    create(LegacyShape::oldest());
    ASSERT_OK(insert_project(legacy, "proj_a", "A"));
    ASSERT_OK(insert_project(legacy, "proj_b", "B"));
    ASSERT_OK(insert_generator_card(legacy, "gen_a", "proj_a"));
    ASSERT_OK(insert_batch(legacy, {"batch_1k", "proj_a", "gen_a", "1K", R"({"mainTitle":"一"})"}));
    ASSERT_OK(insert_batch(legacy, {"batch_4k", "proj_a", "gen_a", "4K", "[]"}));
    ASSERT_OK(insert_result_card(legacy, {"res_1", "proj_a", "batch_1k", "gen_a"}));
    ASSERT_OK(insert_result_card(legacy, {"res_2", "proj_a", "batch_4k", "gen_a", "16:9", "failed"}));
    ASSERT_OK(insert_result_card(legacy, {"res_3", "proj_gone", "batch_gone", "gen_gone"}));
    ASSERT_OK(insert_history_cover(legacy, "hist_1"));

    ASSERT_OK(migrate());
    const auto once = dump(legacy);
    // One job for each of the three cards, the orphan res_3 included.
    EXPECT_EQ(int_of(legacy, "SELECT COUNT(*) FROM generation_jobs"), 3);
    ASSERT_OK(migrate());
    EXPECT_EQ(dump(legacy), once);

    // Rows that a repeated fix-up would rewrite: none is touched, since no column is added again.
    ASSERT_OK(
        legacy.exec("UPDATE projects SET seeded_initial_card = 0;"
                    "UPDATE generation_batches SET bound_model = 'kling-4-0/image', resolution = '4K';"));
    // Taken after the edits, so the comparison shows whether the third run leaves them alone. A
    // repeated derivation would set the flag of proj_a to 1 and the model of batch_1k back to
    // flare.
    const auto edited = dump(legacy);
    ASSERT_OK(migrate());
    EXPECT_EQ(dump(legacy), edited);
}

// One way to make the migration stop, given as SQL that runs before the open, with the message
// that must come back.
struct RollbackCase {
    const char* name;
    // Makes one statement of the migration fail.
    const char* sabotage;
    // The text from SQLite or from the trigger has to arrive unchanged in the error of the open,
    // with nothing put before or after it.
    const char* database_text;
};

void PrintTo(const RollbackCase& c, std::ostream* os) { *os << c.name; }

class MigrationRollback : public Migration, public ::testing::WithParamInterface<RollbackCase> {};

// The migration must be one transaction: columns, derived values, jobs and version come together
// or not at all.
TEST_P(MigrationRollback, FailedStatementLeavesTheDatabaseAsItWas) {
    const auto& c = GetParam();
    create(LegacyShape::oldest(), 4);
    ASSERT_OK(legacy.exec(kSchemaBatch));  // what the open commits before the migration
    // The rows are written after the schema batch, which works because the existing legacy tables
    // kept their old columns. The card guarantees that a job insert is attempted.
    ASSERT_OK(insert_project(legacy, "proj_a", "A"));
    ASSERT_OK(insert_generator_card(legacy, "gen_a", "proj_a"));
    ASSERT_OK(insert_batch(legacy, {"batch_a", "proj_a", "gen_a", "1K"}));
    ASSERT_OK(insert_result_card(legacy, {"res_a", "proj_a", "batch_a", "gen_a"}));
    ASSERT_OK(legacy.exec(c.sabotage));
    // Taken after the sabotage, so the trigger or view is part of the expected state.
    const auto before = dump(legacy);

    const auto opened = open_store();
    ASSERT_FALSE(opened);
    EXPECT_EQ(opened.error().kind(), ErrorKind::Storage);
    EXPECT_EQ(opened.error().to_payload().code, "STORAGE_ERROR");
    EXPECT_EQ(opened.error().message(), c.database_text);

    // Read through a new connection, so this is what is stored in the file and not the state of a
    // connection that failed.
    const auto conn = reopen();
    EXPECT_EQ(dump(conn), before);
    // The dump already covers these. They are spelled out so that a failure says which change was
    // left behind.
    EXPECT_FALSE(has_column(conn, "projects", "seeded_initial_card"));
    EXPECT_FALSE(has_column(conn, "result_cards", "job_id"));
    EXPECT_EQ(int_of(conn, "SELECT COUNT(*) FROM generation_jobs"), 0);
    EXPECT_EQ(int_of(conn, "PRAGMA user_version"), 4);
}

// The first case fails on data, when a job is inserted. The second replaces a table by a view,
// which SQLite cannot extend, so it fails on a column change and earlier column additions have to
// be undone.
INSTANTIATE_TEST_SUITE_P(
    Migration, MigrationRollback,
    ::testing::Values(RollbackCase{"job_insert_refused",
                                   "CREATE TRIGGER no_jobs BEFORE INSERT ON generation_jobs "
                                   "BEGIN SELECT RAISE(ABORT, 'job ledger is read-only'); END;",
                                   "job ledger is read-only"},
                      RollbackCase{
                          "last_column_step_refused",
                          "DROP TABLE history_covers;"
                          "CREATE VIEW history_covers AS SELECT id, name AS project_name_snapshot FROM projects;",
                          "Cannot add a column to a view"}),
    [](const auto& info) { return std::string(info.param.name); });

// The version is raised if it is below 9 and otherwise kept. It does not decide which steps run.
TEST_F(Migration, StoredVersionIsRaisedToNineButNeverLowered) {
    // Covers zero, a negative number, both neighbours of 9 and the largest value that fits the
    // signed 32-bit user_version.
    const std::pair<std::int64_t, std::int64_t> cases[] = {{0, 9}, {-3, 9},  {8, 9},
                                                           {9, 9}, {10, 10}, {2147483647, 2147483647}};
    for (const auto& [stored, expected] : cases) {
        SCOPED_TRACE(stored);
        TempDir dir;
        auto conn =
            create_legacy_database(dir / "db.sqlite3", LegacyShape::without({"history_covers.export_warning"}), stored);
        ASSERT_TRUE(conn);
        ASSERT_OK(conn->exec(kSchemaBatch));
        ASSERT_OK(migrate_database(*conn));
        EXPECT_EQ(int_of(*conn, "PRAGMA user_version"), expected);
        // The steps run whatever the number says.
        EXPECT_TRUE(has_column(*conn, "history_covers", "export_warning"));
    }
}

// The open neither refuses a higher version nor writes its own over it, and a column that is
// absent is still added.
TEST_F(Migration, NewerDatabaseOpensAndKeepsItsVersion) {
    create(LegacyShape::without({"result_cards.export_warning"}), 12);
    auto store = open_store();
    ASSERT_TRUE(store) << store.error().to_string();
    auto guard = (*store)->lock_conn();
    ASSERT_TRUE(guard);
    EXPECT_EQ(int_of(guard->conn(), "PRAGMA user_version"), 12);
    EXPECT_TRUE(has_column(guard->conn(), "result_cards", "export_warning"));
}

// A job row for a card, with only the columns the ledger requires.
Result<void> insert_job(const db::Connection& conn, std::string_view id, std::string_view card_id,
                        std::string_view batch_id) {
    // The title 已有标题 differs from the 参数标题 in the parameters of the test batch, so a job that was
    // derived anew would be noticed.
    auto insert = TRY(db::Statement::prepare(
        conn,
        "INSERT INTO generation_jobs (id, result_card_id, batch_id, project_id_snapshot, project_name_snapshot, "
        "workflow_id, requires_persona, aspect_ratio, quality_tier, bound_model, resolution, title_snapshot, "
        "params_snapshot_json, status, created_at, updated_at) "
        "VALUES (?1, ?2, ?3, 'proj_a', 'A', 'viral_cover_recreate_v1', 1, '3:4', '2K', 'm', '2K', '已有标题', '{}', "
        "'succeeded', 1, 1)"));
    insert.bind_all(id, card_id, batch_id);
    TRY(insert.run());
    return {};
}

// A card in the current tables, where the job id has no default.
Result<void> insert_current_card(const db::Connection& conn, std::string_view id, std::string_view job_id,
                                 std::string_view aspect_ratio, std::string_view status) {
    // The title is not given and stays blank, which makes the migration derive one. The project,
    // batch and generator card are the fixed ones of create_current_file_with_linked_card.
    auto insert = TRY(db::Statement::prepare(
        conn,
        "INSERT INTO result_cards (id, job_id, project_id, batch_id, generator_card_id, aspect_ratio, pos_x, pos_y, "
        "status, created_at, updated_at) VALUES (?1, ?2, 'proj_a', 'batch_a', 'gen_a', ?3, 1.5, 2.5, ?4, 40, 50)"));
    insert.bind_all(id, job_id, aspect_ratio, status);
    TRY(insert.run());
    return {};
}

// A current file with one project, one batch and a card whose job is intact.
Result<db::Connection> create_current_file_with_linked_card(const std::filesystem::path& file) {
    // Rows are written parents first, so the order also holds with foreign keys on. The connection
    // is returned open, and the caller must let go of it before a store opens the file.
    auto conn = TRY(create_plain_current_database(file));
    TRY(insert_project(conn, "proj_a", "项目 A"));
    TRY(insert_generator_card(conn, "gen_a", "proj_a"));
    // Written out instead of using insert_batch, because the current table has no defaults for the
    // workflow and the model. The title in the parameters is the one a repaired card must receive.
    TRY(conn.exec(
        "INSERT INTO generation_batches (id, project_id, generator_card_id, workflow_id, batch_index, quality_tier, "
        "bound_model, prompt_snapshot, params_snapshot_json, created_at) VALUES ('batch_a', 'proj_a', 'gen_a', "
        "'viral_cover_recreate_v1', 1, '2K', 'gpt-image-2-6/sunburst-image-to-image', 'prompt', "
        "'{\"mainTitle\":\"参数标题\"}', 30)"));
    TRY(insert_current_card(conn, "res_linked", "job_linked", "3:4", "succeeded"));
    TRY(insert_job(conn, "job_linked", "res_linked", "batch_a"));
    return conn;
}

// The two ways in which a card can lack its job: no id at all, or an id that leads to no row.
struct UnlinkedCardCase {
    const char* name;
    const char* stored_job_id;
};

// The version says nothing about the rows: a card can lack its job in a current file too (a
// build that lost the job row, a hand edit), and only the scan at every open gives it one.
TEST(MigrationAtCurrentVersion, CardWithoutItsJobGetsOneAtTheNextOpenAndOnlyOnce) {
    // An empty check of job_id would find only the first case; the second needs a look into
    // generation_jobs.
    const UnlinkedCardCase cases[] = {{"blank job id", ""}, {"job row gone", "job_deleted"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const auto root = dir / "data";
        std::filesystem::create_directories(root);
        const auto file = root / kDatabaseFileName;
        {
            // The inner block closes the connection before the store opens the file, and the same
            // pattern is used for each look at the file below.
            auto conn = create_current_file_with_linked_card(file);
            ASSERT_TRUE(conn) << conn.error().to_string();
            ASSERT_OK(insert_current_card(*conn, "res_lost", c.stored_job_id, "9:16", "failed"));
        }
        std::string linked_card_before;
        std::string linked_job_before;
        {
            auto conn = db::Connection::open(file.string());
            ASSERT_TRUE(conn);
            // The intact card and its job are kept in full, so that a change to them during the
            // repair of the other card is seen.
            linked_card_before = row_of(*conn, "SELECT * FROM result_cards WHERE id = 'res_linked'");
            linked_job_before = row_of(*conn, "SELECT * FROM generation_jobs WHERE id = 'job_linked'");
        }

        ASSERT_OK(WorkspaceStore::open(root));
        std::string after_first_open;
        {
            auto conn = db::Connection::open(file.string());
            ASSERT_TRUE(conn);
            // Ratio and status differ from those of the linked card, so values taken from the
            // wrong card would show.
            EXPECT_EQ(row_of(*conn,
                             "SELECT result_card_id, batch_id, aspect_ratio, status, title_snapshot "
                             "FROM generation_jobs WHERE id = 'job_mig_res_lost'"),
                      "result_card_id='res_lost' | batch_id='batch_a' | aspect_ratio='9:16' | status='failed' | "
                      "title_snapshot='参数标题' | ");
            EXPECT_EQ(row_of(*conn, "SELECT job_id, title_snapshot FROM result_cards WHERE id = 'res_lost'"),
                      "job_id='job_mig_res_lost' | title_snapshot='参数标题' | ");
            EXPECT_EQ(row_of(*conn, "SELECT * FROM result_cards WHERE id = 'res_linked'"), linked_card_before);
            EXPECT_EQ(row_of(*conn, "SELECT * FROM generation_jobs WHERE id = 'job_linked'"), linked_job_before);
            // The intact job and the new one; job_deleted is not created again under its old id.
            EXPECT_EQ(int_of(*conn, "SELECT COUNT(*) FROM generation_jobs"), 2);
            after_first_open = dump(*conn);
        }

        ASSERT_OK(WorkspaceStore::open(root));
        auto conn = db::Connection::open(file.string());
        ASSERT_TRUE(conn);
        // The second open finds the link in place and must leave the whole file as it was, not
        // only the cards.
        EXPECT_EQ(dump(*conn), after_first_open);
    }
}

// An index must come to files that are current by number, so it cannot depend on a version step.
// Nothing else in the file may change.
TEST(MigrationAtCurrentVersion, FileWithoutTheIndexKeepsItsDataAndGainsOnlyTheIndex) {
    TempDir dir;
    const auto root = dir / "data";
    std::filesystem::create_directories(root);
    const auto file = root / kDatabaseFileName;
    std::string before;
    {
        auto conn = create_current_file_with_linked_card(file);
        ASSERT_TRUE(conn) << conn.error().to_string();
        ASSERT_OK(insert_history_cover(*conn, "hist_1"));
        // Values other than the defaults, so that settings reset by the open would be noticed.
        ASSERT_OK(conn->exec("UPDATE app_settings SET theme = 'dark', has_customized_ratios = 1;"));
        // A file of the current version already holds its built-in library.
        ASSERT_OK(seed_builtin_templates(*conn, builtin_templates_json(), false));
        ASSERT_OK(seed_builtin_logos(*conn, builtin_logos_json(), false));
        before = dump(*conn);
    }

    ASSERT_OK(WorkspaceStore::open(root));

    auto conn = db::Connection::open(file.string());
    ASSERT_TRUE(conn);
    // Indexes that SQLite makes for a primary key have no SQL text. They are left out because they
    // cannot be dropped.
    const auto indexes = lines(*conn, "SELECT name FROM sqlite_master WHERE type = 'index' AND sql IS NOT NULL");
    EXPECT_THAT(indexes, ::testing::Contains("name='idx_result_cards_job_id' | "));
    // Without the lookup indexes the file is the one the older build left.
    for (const auto& line : indexes) {
        // Cuts the name out of a line such as "name='idx_result_cards_job_id' | ": the text starts
        // after the six characters of name=' and ends at the next quote, at position 29, which
        // gives 23 characters.
        const std::string name = line.substr(6, line.find('\'', 6) - 6);
        ASSERT_OK(conn->exec("DROP INDEX " + name + ";"));
    }
    // The schema batch creates no named index, so dropping all of them must give back the exact
    // dump from before the open.
    EXPECT_EQ(dump(*conn), before);
}

// Records the text of every statement the connection starts while the log is alive.
class StatementLog {
public:
    // SQLite keeps one trace callback per connection, so a second log on the same connection would
    // replace the first. The connection must outlive the log.
    explicit StatementLog(const db::Connection& conn) : m_db(conn.handle()) {
        sqlite3_trace_v2(m_db, SQLITE_TRACE_STMT, &record, this);
    }
    // An empty event mask ends the trace; otherwise SQLite would call back into a destroyed
    // object.
    ~StatementLog() { sqlite3_trace_v2(m_db, 0, nullptr, nullptr); }
    // SQLite holds the address of this object, so a copy would not receive the events but would
    // end the trace when destroyed.
    StatementLog(const StatementLog&) = delete;
    StatementLog& operator=(const StatementLog&) = delete;

    const std::vector<std::string>& texts() const { return m_texts; }

private:
    // A static function, since SQLite takes a plain C callback; the object comes back through the
    // context pointer. For this event the third argument is the statement.
    static int record(unsigned, void* self, void* stmt, void*) {
        // The text is copied because it belongs to the statement and is gone once that is
        // finalized. It is the text with its parameter marks, not with the bound values.
        if (const char* sql = sqlite3_sql(static_cast<sqlite3_stmt*>(stmt)))
            static_cast<StatementLog*>(self)->m_texts.emplace_back(sql);
        return 0;
    }

    sqlite3* m_db;
    std::vector<std::string> m_texts;
};

// Returns the detail column of the plan, the fourth, with one line for each table or index that is
// read. The query itself is not executed.
std::vector<std::string> query_plan(const db::Connection& conn, const std::string& sql) {
    std::vector<std::string> details;
    auto explain = db::Statement::prepare(conn, "EXPLAIN QUERY PLAN " + sql);
    EXPECT_TRUE(explain) << sql;
    if (!explain) return details;
    while (explain->step().value_or(false)) details.push_back(explain->column_text(3));
    return details;
}

// The scan runs at every open over every card: it must read the narrow index, never the card
// table, and fetch card rows by row id only for the cards it found.
TEST(MigrationAtCurrentVersion, CardScanReadsOnlyTheJobIdIndex) {
    using ::testing::AllOf;
    using ::testing::Contains;
    using ::testing::Each;
    using ::testing::EndsWith;
    using ::testing::HasSubstr;
    using ::testing::Not;
    using ::testing::StartsWith;

    // This test calls the migration directly and not through the store, so that the log holds only
    // statements of the migration.
    TempDir dir;
    auto conn = create_current_file_with_linked_card(dir / "db.sqlite3");
    ASSERT_TRUE(conn) << conn.error().to_string();
    // The first run builds the index; the second is every later open.
    ASSERT_OK(migrate_database(*conn));
    std::vector<std::string> card_reads;
    {
        // Starts after the first run, which would add its own statements for building the index,
        // and ends with the block, before the plan is queried.
        StatementLog log(*conn);
        ASSERT_OK(migrate_database(*conn));
        for (const auto& text : log.texts()) {
            // Keeps the reads and leaves out inserts, updates and schema statements that also name
            // the table.
            if (text.starts_with("SELECT") && text.find("result_cards") != std::string::npos)
                card_reads.push_back(text);
        }
    }
    // Run although the file is at the current version and no card lacks its job.
    ASSERT_EQ(card_reads.size(), 1u);
    // Planned from the recorded text itself, so the test cannot drift away from the query that the
    // migration runs.
    const auto plan = query_plan(*conn, card_reads.front());
    SCOPED_TRACE(::testing::PrintToString(plan));
    // A covering index holds all the columns that the scan needs, so the table is not touched for
    // cards that are linked.
    EXPECT_THAT(plan, Contains(AllOf(StartsWith("SCAN "), EndsWith("USING COVERING INDEX idx_result_cards_job_id"))));
    // Read the other way round: a line that starts with SCAN must name a covering index. Lookups,
    // which start with SEARCH, are allowed.
    EXPECT_THAT(plan, Each(Not(AllOf(StartsWith("SCAN "), Not(HasSubstr("USING COVERING INDEX"))))));
}

}  // namespace
}  // namespace lumacrest::test
