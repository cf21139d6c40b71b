#include "workspace/migration.h"

#include "util/text.h"
#include "workspace/records/generator_card_params.h"
#include "workspace/schema.h"
#include "workspace/vocabulary.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace lumacrest {

namespace {

struct ColumnStep {
    std::string_view table;
    std::string_view column;
    std::string_view declaration;
};

constexpr ColumnStep kSettingsRatiosFlag{"app_settings", "has_customized_ratios", "INTEGER NOT NULL DEFAULT 0"};
constexpr ColumnStep kProjectSeededFlag{"projects", "seeded_initial_card", "INTEGER NOT NULL DEFAULT 0"};
constexpr ColumnStep kBatchWorkflow{"generation_batches", "workflow_id",
                                    "TEXT NOT NULL DEFAULT 'viral_cover_recreate_v1'"};
constexpr ColumnStep kBatchRequiresPersona{"generation_batches", "requires_persona", "INTEGER NOT NULL DEFAULT 1"};
constexpr ColumnStep kBatchBoundModel{"generation_batches", "bound_model",
                                      "TEXT NOT NULL DEFAULT 'gpt-image-2-6/sunburst-image-to-image'"};
constexpr ColumnStep kBatchResolution{"generation_batches", "resolution", "TEXT NOT NULL DEFAULT '2K'"};
// Steps 7 to 13 have no fix-up.
constexpr ColumnStep kPlainTailSteps[] = {
    {"result_cards", "job_id", "TEXT NOT NULL DEFAULT ''"},
    {"result_cards", "title_snapshot", "TEXT NOT NULL DEFAULT ''"},
    {"result_cards", "attempt_seq", "INTEGER NOT NULL DEFAULT 1"},
    {"result_cards", "revision", "INTEGER NOT NULL DEFAULT 1"},
    {"result_cards", "export_warning", "TEXT"},
    {"generation_jobs", "export_warning", "TEXT"},
    {"history_covers", "export_warning", "TEXT"},
};

// Values a legacy card takes when its project or batch row is gone.
constexpr std::string_view kFallbackProjectName = kDefaultProjectName;
constexpr std::string_view kFallbackWorkflowId = kRecreateWorkflowId;
constexpr std::int64_t kFallbackRequiresPersona = 1;
constexpr std::string_view kFallbackQualityTier = kDefaultQualityTier;
constexpr std::string_view kFallbackBoundModel = kDefaultModelId;
constexpr std::string_view kFallbackResolution = kDefaultQualityTier;
constexpr std::string_view kFallbackParamsSnapshot = "{}";
constexpr std::string_view kMigratedJobPrefix = "job_mig_";

// Batches older than the model binding were made on one of two models, chosen by the tier.
constexpr std::string_view kLowTier = "1K";
constexpr std::string_view kLowTierModel = "gpt-image-2-6/flare-image-to-image";
constexpr std::string_view kOtherTierModel = kDefaultModelId;
constexpr std::string_view kOtherTierResolution = kDefaultQualityTier;

Result<void> add_column(const db::Connection& conn, std::string_view table, std::string_view column,
                        std::string_view declaration) {
    return conn.exec("ALTER TABLE " + std::string(table) + " ADD COLUMN " + std::string(column) + " " +
                     std::string(declaration) + ";");
}

// The names table_info lists for a table; none for a table that does not exist.
Result<std::vector<std::string>> column_names(const db::Connection& conn, std::string_view table) {
    auto info = TRY(db::Statement::prepare(conn, "PRAGMA table_info(" + std::string(table) + ")"));
    std::vector<std::string> names;
    // Column 1 of the answer is `name`.
    while (TRY(info.step())) names.push_back(info.column_text(1));
    return names;
}

bool lists_column(const std::vector<std::string>& names, std::string_view column) {
    return std::ranges::any_of(names,
                               [&](const std::string& name) { return equals_ascii_case_insensitive(name, column); });
}

// The column names of each table the steps touch, read with one table_info per table instead of
// one per step (six statements at every open, not thirteen), and noted again as this run adds
// columns.
class ColumnCatalog {
public:
    Result<bool> has(const db::Connection& conn, std::string_view table, std::string_view column) {
        const std::string key = ascii_lowercase(table);
        auto found = m_columns.find(key);
        if (found == m_columns.end()) found = m_columns.emplace(key, TRY(column_names(conn, table))).first;
        return lists_column(found->second, column);
    }

    void add(std::string_view table, std::string_view column) {
        m_columns[ascii_lowercase(table)].emplace_back(column);
    }

private:
    // Keyed by the folded table name, as table_info finds a table whatever its case.
    std::map<std::string, std::vector<std::string>> m_columns;
};

Result<bool> ensure(const db::Connection& conn, ColumnCatalog& columns, const ColumnStep& step) {
    if (TRY(columns.has(conn, step.table, step.column))) return false;
    TRY(add_column(conn, step.table, step.column, step.declaration));
    columns.add(step.table, step.column);
    return true;
}

// Statement A: projects that already have cards must not get a starter card.
Result<void> mark_projects_with_cards_seeded(const db::Connection& conn) {
    auto update =
        TRY(db::Statement::prepare(conn,
                                   "UPDATE projects SET seeded_initial_card = 1 "
                                   "WHERE EXISTS (SELECT 1 FROM generator_cards g WHERE g.project_id = projects.id)"));
    TRY(update.run());
    return {};
}

// Statement B, limited to the columns this run added: a value a batch already stored is the
// model and resolution it was really generated with and must survive.
Result<void> derive_batch_model_columns(const db::Connection& conn, bool model_added, bool resolution_added) {
    if (!model_added && !resolution_added) return {};
    std::string sql = "UPDATE generation_batches SET ";
    if (resolution_added) sql += "resolution = CASE WHEN quality_tier = ?1 THEN ?1 ELSE ?4 END";
    if (resolution_added && model_added) sql += ", ";
    if (model_added) sql += "bound_model = CASE WHEN quality_tier = ?1 THEN ?2 ELSE ?3 END";
    auto update = TRY(db::Statement::prepare(conn, sql));
    // Only the parameters the text names may be bound.
    update.bind(1, kLowTier);
    if (model_added) update.bind(2, kLowTierModel).bind(3, kOtherTierModel);
    if (resolution_added) update.bind(4, kOtherTierResolution);
    TRY(update.run());
    return {};
}

Result<void> add_missing_columns(const db::Connection& conn) {
    ColumnCatalog columns;
    TRY(ensure(conn, columns, kSettingsRatiosFlag));
    if (TRY(ensure(conn, columns, kProjectSeededFlag))) TRY(mark_projects_with_cards_seeded(conn));
    TRY(ensure(conn, columns, kBatchWorkflow));
    TRY(ensure(conn, columns, kBatchRequiresPersona));
    const bool model_added = TRY(ensure(conn, columns, kBatchBoundModel));
    const bool resolution_added = TRY(ensure(conn, columns, kBatchResolution));
    TRY(derive_batch_model_columns(conn, model_added, resolution_added));
    for (const auto& step : kPlainTailSteps) TRY(ensure(conn, columns, step));
    return {};
}

// A result card without a job row, with what its project and batch say (none when the row is gone).
struct LegacyCard {
    std::string id;
    std::string batch_id;
    std::string project_id;
    std::string aspect_ratio;
    std::string title_snapshot;
    std::int64_t attempt_seq = 1;
    std::string status;
    std::optional<std::string> task_id;
    std::optional<std::string> history_cover_id;
    std::optional<std::string> local_file_path;
    std::optional<std::string> error_code;
    std::optional<std::string> error_message;
    std::int64_t created_at = 0;
    std::int64_t updated_at = 0;
    std::optional<std::string> project_name;
    std::optional<std::string> workflow_id;
    std::optional<std::int64_t> requires_persona;
    std::optional<std::string> quality_tier;
    std::optional<std::string> bound_model;
    std::optional<std::string> resolution;
    std::optional<std::string> params_snapshot;
};

Result<std::optional<std::int64_t>> optional_int64(const db::Statement& row, int column) {
    if (row.is_null(column)) return std::optional<std::int64_t>{};
    return std::optional<std::int64_t>{TRY(row.int64_strict(column))};
}

Result<LegacyCard> read_legacy_card(const db::Statement& row) {
    LegacyCard card;
    card.id = TRY(row.text_strict(0));
    card.batch_id = TRY(row.text_strict(1));
    card.project_id = TRY(row.text_strict(2));
    card.aspect_ratio = TRY(row.text_strict(3));
    card.title_snapshot = TRY(row.text_strict(4));
    card.attempt_seq = TRY(row.int64_strict(5));
    card.status = TRY(row.text_strict(6));
    card.task_id = TRY(row.optional_text_strict(7));
    card.history_cover_id = TRY(row.optional_text_strict(8));
    card.local_file_path = TRY(row.optional_text_strict(9));
    card.error_code = TRY(row.optional_text_strict(10));
    card.error_message = TRY(row.optional_text_strict(11));
    card.created_at = TRY(row.int64_strict(12));
    card.updated_at = TRY(row.int64_strict(13));
    card.project_name = TRY(row.optional_text_strict(14));
    card.workflow_id = TRY(row.optional_text_strict(15));
    card.requires_persona = TRY(optional_int64(row, 16));
    card.quality_tier = TRY(row.optional_text_strict(17));
    card.bound_model = TRY(row.optional_text_strict(18));
    card.resolution = TRY(row.optional_text_strict(19));
    card.params_snapshot = TRY(row.optional_text_strict(20));
    return card;
}

// Collected before any write, so the inserts and updates never run under an open scan of the
// tables they change.
Result<std::vector<LegacyCard>> select_legacy_cards(const db::Connection& conn) {
    auto select = TRY(db::Statement::prepare(conn, kSelectLegacyCards));
    std::vector<LegacyCard> cards;
    while (TRY(select.step())) cards.push_back(TRY(read_legacy_card(select)));
    return cards;
}

std::string text_or(const std::optional<std::string>& value, std::string_view fallback) {
    return value ? *value : std::string(fallback);
}

// The parameter snapshot as the job keeps it, with the title it implies. Cards of one batch come
// one after another and share the snapshot, so the last one is remembered.
class SnapshotReader {
public:
    struct Snapshot {
        std::string json_text;
        std::string computed_title;
    };

    const Snapshot& read(std::string_view stored_text) {
        if (!m_last_text || *m_last_text != stored_text) {
            const auto params = GeneratorCardParams::from_stored_or_default(stored_text);
            // The writer never fails (bad UTF-8 is replaced), so "{}" is never needed in its place.
            m_last = {to_json_text(params), compute_title_snapshot(params)};
            m_last_text = std::string(stored_text);
        }
        return m_last;
    }

private:
    std::optional<std::string> m_last_text;
    Snapshot m_last;
};

constexpr std::string_view kInsertMigratedJob =
    "INSERT OR IGNORE INTO generation_jobs (id, result_card_id, batch_id, project_id_snapshot, "
    "project_name_snapshot, workflow_id, requires_persona, aspect_ratio, quality_tier, bound_model, resolution, "
    "title_snapshot, params_snapshot_json, attempt_seq, status, task_id, history_cover_id, local_file_path, "
    "error_code, error_message, created_at, updated_at) "
    "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15, ?16, ?17, ?18, ?19, ?20, ?21, ?22)";

// Only the link and the title change: the revision stays, since the card's state did not.
constexpr std::string_view kLinkCardToJob = "UPDATE result_cards SET job_id = ?1, title_snapshot = ?2 WHERE id = ?3";

Result<void> give_legacy_cards_jobs(const db::Connection& conn) {
    const auto cards = TRY(select_legacy_cards(conn));
    if (cards.empty()) return {};
    auto insert = TRY(db::Statement::prepare(conn, kInsertMigratedJob));
    auto link = TRY(db::Statement::prepare(conn, kLinkCardToJob));
    SnapshotReader snapshots;
    for (const auto& card : cards) {
        const auto& snapshot = snapshots.read(card.params_snapshot ? *card.params_snapshot : kFallbackParamsSnapshot);
        const std::string& title = is_blank(card.title_snapshot) ? snapshot.computed_title : card.title_snapshot;
        const std::string job_id = std::string(kMigratedJobPrefix) + card.id;

        TRY(insert.reset());
        insert.bind_all(
            job_id, card.id, card.batch_id, card.project_id, text_or(card.project_name, kFallbackProjectName),
            text_or(card.workflow_id, kFallbackWorkflowId), card.requires_persona.value_or(kFallbackRequiresPersona),
            card.aspect_ratio, text_or(card.quality_tier, kFallbackQualityTier),
            text_or(card.bound_model, kFallbackBoundModel), text_or(card.resolution, kFallbackResolution), title,
            snapshot.json_text, std::max<std::int64_t>(card.attempt_seq, 1), card.status, card.task_id,
            card.history_cover_id, card.local_file_path, card.error_code, card.error_message, card.created_at,
            card.updated_at);
        TRY(insert.run());

        TRY(link.reset());
        link.bind_all(job_id, title, card.id);
        TRY(link.run());
    }
    return {};
}

// A database written by a newer build keeps its own number: lowering it would make that build
// take its newer schema for an older one.
Result<void> raise_schema_version(const db::Connection& conn, std::int64_t stored_version) {
    if (stored_version >= kSchemaVersion) return {};
    return conn.exec("PRAGMA user_version = " + std::to_string(kSchemaVersion) + ";");
}

}  // namespace

// Runs at every open over every card, so the check reads only the job id index and probes the
// job ledger's key; the wide card rows, with their project and batch, are fetched only for the
// cards it finds. The check sits in its own subquery so that the planner cannot fold it into a
// scan of the card table. "IN (...) IS NOT TRUE" holds exactly where NOT EXISTS on the job id
// would, NULLs included, but probes the key directly instead of running a subquery per card.
const std::string_view kSelectLegacyCards =
    "SELECT r.id, r.batch_id, r.project_id, r.aspect_ratio, r.title_snapshot, r.attempt_seq, r.status, "
    "r.task_id, r.history_cover_id, r.local_file_path, r.error_code, r.error_message, r.created_at, r.updated_at, "
    "p.name, b.workflow_id, b.requires_persona, b.quality_tier, b.bound_model, b.resolution, "
    "b.params_snapshot_json "
    "FROM result_cards r "
    "LEFT JOIN projects p ON p.id = r.project_id "
    "LEFT JOIN generation_batches b ON b.id = r.batch_id "
    "WHERE r.rowid IN (SELECT c.rowid FROM result_cards c WHERE c.job_id = '' "
    "OR (c.job_id IN (SELECT j.id FROM generation_jobs j)) IS NOT TRUE)";

Result<bool> table_has_column(const db::Connection& conn, std::string_view table, std::string_view column) {
    return lists_column(TRY(column_names(conn, table)), column);
}

Result<bool> ensure_column(const db::Connection& conn, std::string_view table, std::string_view column,
                           std::string_view declaration) {
    if (TRY(table_has_column(conn, table, column))) return false;
    TRY(add_column(conn, table, column, declaration));
    return true;
}

Result<void> migrate_database(const db::Connection& conn) {
    // Rolled back when any step fails, which also drops the columns this run added.
    auto tx = TRY(db::Transaction::begin(conn, db::TxMode::Immediate));
    const std::int64_t stored_version = TRY(conn.query_int64("PRAGMA user_version"));
    TRY(add_missing_columns(conn));
    // Whatever the version says: a card can lack its job in a file at the current version too
    // (written by a build that lost the job, or edited by hand), and this is what repairs it.
    TRY(give_legacy_cards_jobs(conn));
    // Built after the repair, in one pass, rather than updated card by card while an older file
    // gets its links; every later open finds it in place for the check above.
    TRY(conn.exec(kResultCardJobIndex));
    TRY(raise_schema_version(conn, stored_version));
    return tx.commit();
}

}  // namespace lumacrest
