// Migrating an oldest-version database with 10,000 result cards that predate the job ledger,
// set against writing the same 10,000 job rows (and the card links) with plain prepared
// statements in one transaction. Each iteration works on a fresh copy of one template file;
// the copy and the connection set-up are not timed.

#include "support/temp_dir.h"
#include "workspace/database.h"
#include "workspace/legacy_database.h"
#include "workspace/migration.h"
#include "workspace/records/generator_card_params.h"
#include "workspace/schema.h"
#include "workspace/workspace_store.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace lumacrest {
namespace {

// build_template divides this by kCardsPerBatch, 10,000 / 4 = 2,500 batches, so it has to stay a
// multiple of four. A remainder would be dropped, and the row count check in main would then stop
// the run.
constexpr int kLegacyCards = 10'000;
// Indexed by a card's place within its batch, so it needs at least kCardsPerBatch entries. They
// are the same ratios that batch_params lists.
constexpr const char* kRatios[] = {"3:4", "9:16", "4:3", "16:9"};
constexpr int kCardsPerBatch = 4;

using Clock = std::chrono::steady_clock;

// The batch number varies the text a little: batch 41 gets cover_1.png (41 % 40), and 41 % 3 is 2,
// so its tier is "2K". Batches 0, 3, 6 and so on get "1K".
GeneratorCardParams batch_params(int batch) {
    GeneratorCardParams params;
    params.ref_image_source = "/builtin/templates/cover_" + std::to_string(batch % 40) + ".png";
    params.ref_template_title = "模板 " + std::to_string(batch % 40);
    params.persona_image_path = "/data/personas/per_main.png";
    params.main_title = "第 " + std::to_string(batch) + " 期：三分钟看懂";
    params.sub_title = "副标题";
    params.extra_prompt = "warm light, bold headline";
    params.quality_tier = batch % 3 == 0 ? "1K" : "2K";
    params.aspect_ratios = {"3:4", "9:16", "4:3", "16:9"};
    return params;
}

// The oldest shape with 2,500 batches of four legacy cards each, the schema batch already run
// (as the open does right before it migrates), in WAL mode like the store's own connection.
Result<void> build_template(const std::filesystem::path& file) {
    auto conn = TRY(test::create_legacy_database(file, test::LegacyShape::oldest(), 1));
    TRY(conn.exec("PRAGMA journal_mode = WAL;"));
    // One transaction holds the 12,502 inserts (a project, a generator card, 2,500 batches and
    // 10,000 cards). Without it SQLite would commit each insert by itself.
    auto tx = TRY(db::Transaction::begin(conn, db::TxMode::Deferred));
    TRY(test::insert_project(conn, "proj_main", "我的频道"));
    TRY(test::insert_generator_card(conn, "gen_main", "proj_main"));
    for (int b = 0; b < kLegacyCards / kCardsPerBatch; ++b) {
        const auto params = batch_params(b);
        const std::string batch_id = "batch_" + std::to_string(b);
        TRY(test::insert_batch(conn, {batch_id, "proj_main", "gen_main", params.quality_tier, to_json_text(params)}));
        for (int r = 0; r < kCardsPerBatch; ++r) {
            // Running number over all batches: batch 2, place 3 gives 2 * 4 + 3 = 11, hence
            // res_11, task_11 and cover_11.png. It runs from 0 to 9,999 without repeats.
            const int n = b * kCardsPerBatch + r;
            test::LegacyCard card{"res_" + std::to_string(n), "proj_main", batch_id, "gen_main", kRatios[r]};
            card.task_id = "task_" + std::to_string(n);
            card.local_file_path = "/data/covers/cover_" + std::to_string(n) + ".png";
            TRY(test::insert_result_card(conn, card));
        }
    }
    TRY(tx.commit());
    return conn.exec(kSchemaBatch);
}

// A fresh copy of the template, opened the way the store opens its file.
Result<db::Connection> open_copy(const std::filesystem::path& from, const std::filesystem::path& to) {
    std::error_code ec;
    // The previous iteration may have left these next to the target. SQLite could take an old WAL
    // for part of the new file, so they go before the copy. A missing file is no error for remove,
    // and the copy below sets ec anew.
    for (const char* suffix : {"-wal", "-shm"}) std::filesystem::remove(to.string() + suffix, ec);
    // Only the main database file is copied. Pages still sitting in the source's WAL would be left
    // behind, so the source must have been closed, and thereby checkpointed, before this runs.
    std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing, ec);
    if (ec) return fail(StudioError::from_file_error(ec));
    auto conn = TRY(db::Connection::open(to.string()));
    // The busy timeout and foreign key setting belong to the connection and not to the file, so
    // every copy needs them set again.
    TRY(conn.exec("PRAGMA busy_timeout = 5000; PRAGMA journal_mode = WAL; PRAGMA foreign_keys = ON;"));
    return conn;
}

// One stored value, kept with its type so that it is written back unchanged.
struct Cell {
    int type = SQLITE_NULL;
    std::int64_t integer = 0;
    std::string text;
};

// The statement and the rows share one column order: cell c of a row is bound to parameter c + 1.
// The two positions stay -1 until the column is met by name, and write_plain uses them unchecked
// when it links cards, so both columns must exist in the table.
struct JobRows {
    std::string insert_sql;
    std::vector<std::vector<Cell>> rows;
    int card_id_column = -1;
    int title_column = -1;
};

// The job rows the migration writes, read back from one migrated copy.
Result<JobRows> migrated_job_rows(const std::filesystem::path& from, const std::filesystem::path& scratch) {
    auto conn = TRY(open_copy(from, scratch));
    TRY(migrate_database(conn));
    sqlite3_stmt* stmt = nullptr;
    // The columns are taken as the migrated table has them, so the insert built below follows the
    // table without a column list kept here.
    if (sqlite3_prepare_v2(conn.handle(), "SELECT * FROM generation_jobs", -1, &stmt, nullptr) != SQLITE_OK)
        return fail(db::database_error(conn.handle()));
    JobRows jobs;
    const int columns = sqlite3_column_count(stmt);
    std::string names;
    std::string marks;
    for (int c = 0; c < columns; ++c) {
        const std::string name = sqlite3_column_name(stmt, c);
        if (name == "result_card_id") jobs.card_id_column = c;
        if (name == "title_snapshot") jobs.title_column = c;
        names += (c ? ", " : "") + name;
        // Numbered parameters in column order: three columns give "?1, ?2, ?3".
        marks += (c ? ", ?" : "?") + std::to_string(c + 1);
    }
    jobs.insert_sql = "INSERT INTO generation_jobs (" + names + ") VALUES (" + marks + ")";
    // The loop ends at the last row and at a read error alike. A result cut short shows up in
    // main, which compares the number of rows with kLegacyCards.
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        std::vector<Cell> row(static_cast<std::size_t>(columns));
        for (int c = 0; c < columns; ++c) {
            auto& cell = row[static_cast<std::size_t>(c)];
            cell.type = sqlite3_column_type(stmt, c);
            if (cell.type == SQLITE_INTEGER) cell.integer = sqlite3_column_int64(stmt, c);
            // The text is copied because SQLite's pointer is good only until the next step, and
            // the byte count keeps a value with an embedded zero byte whole.
            if (cell.type == SQLITE_TEXT)
                cell.text.assign(reinterpret_cast<const char*>(sqlite3_column_text(stmt, c)),
                                 static_cast<std::size_t>(sqlite3_column_bytes(stmt, c)));
        }
        jobs.rows.push_back(std::move(row));
    }
    // SQLite cannot fully close a connection while one of its statements is open, and main goes on
    // to copy this file.
    sqlite3_finalize(stmt);
    return jobs;
}

// The migrated reference with its jobs and card links taken out again: the same tables and
// rows the plain writes start from, all columns already in place. The job id index goes too,
// since the migration writes the links before it builds the index.
Result<void> build_plain_template(const std::filesystem::path& reference, const std::filesystem::path& to) {
    auto conn = TRY(open_copy(reference, to));
    // VACUUM rebuilds the file, so the plain inserts do not start with the free pages the deleted
    // jobs left. It cannot run inside a transaction, which is why none is opened here.
    return conn.exec(
        "DELETE FROM generation_jobs; UPDATE result_cards SET job_id = '', title_snapshot = ''; "
        "DROP INDEX IF EXISTS idx_result_cards_job_id; VACUUM;");
}

// The stored type picks the bind, so an empty text goes in as text and not as null. The index
// counts from 1, as SQLite's parameters do.
void bind_cell(db::Statement& stmt, int index, const Cell& cell) {
    if (cell.type == SQLITE_INTEGER)
        stmt.bind(index, cell.integer);
    else if (cell.type == SQLITE_TEXT)
        stmt.bind(index, std::string_view(cell.text));
    else
        stmt.bind(index, std::nullopt);
}

// The plain writes: every job row, and with `link_cards` also the card update the migration makes.
Result<void> write_plain(const db::Connection& conn, const JobRows& jobs, bool link_cards) {
    auto tx = TRY(db::Transaction::begin(conn, db::TxMode::Immediate));
    auto insert = TRY(db::Statement::prepare(conn, jobs.insert_sql));
    // Prepared even when no cards are linked, so both plain variants carry this small cost.
    auto link =
        TRY(db::Statement::prepare(conn, "UPDATE result_cards SET job_id = ?1, title_snapshot = ?2 WHERE id = ?3"));
    for (const auto& row : jobs.rows) {
        // SQLite refuses new values on a statement that has been stepped and not reset, so the
        // reset comes before the binds.
        TRY(insert.reset());
        for (std::size_t c = 0; c < row.size(); ++c) bind_cell(insert, static_cast<int>(c + 1), row[c]);
        TRY(insert.run());
        if (!link_cards) continue;
        TRY(link.reset());
        // The first cell serves as the job id, which relies on the id being the first column of
        // generation_jobs.
        bind_cell(link, 1, row[0]);
        bind_cell(link, 2, row[static_cast<std::size_t>(jobs.title_column)]);
        bind_cell(link, 3, row[static_cast<std::size_t>(jobs.card_id_column)]);
        TRY(link.run());
    }
    return tx.commit();
}

// Times body alone: the clock starts once the copy is open and stops when body returns. That time
// is handed over with SetIterationTime, so a benchmark using this has to be registered with
// UseManualTime. The connection closes at the end of each iteration, before the next copy
// overwrites the file.
void run_on_copies(benchmark::State& state, const std::filesystem::path& from, const std::filesystem::path& work,
                   const std::function<Result<void>(const db::Connection&)>& body) {
    for (auto _ : state) {
        auto conn = open_copy(from, work);
        if (!conn) {
            state.SkipWithError("copy failed");
            break;
        }
        const auto start = Clock::now();
        const auto done = body(*conn);
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
        if (!done) {
            state.SkipWithError(done.error().to_string().c_str());
            // SkipWithError does not leave the loop by itself, so the break is needed here and
            // after a failed copy.
            break;
        }
    }
    // Each iteration counts as 10,000 items, so the rate reads as cards per second in all three
    // benchmarks.
    state.SetItemsProcessed(state.iterations() * kLegacyCards);
}

}  // namespace
}  // namespace lumacrest

int main(int argc, char** argv) {
    using namespace lumacrest;
    benchmark::Initialize(&argc, argv);
    test::TempDir dir;
    const auto template_file = dir / "template.sqlite3";
    const auto work_file = dir / "work.sqlite3";
    if (auto built = build_template(template_file); !built) {
        std::fprintf(stderr, "template failed: %s\n", built.error().to_string().c_str());
        return 1;
    }
    // The steps build on each other: the template is migrated into reference.sqlite3, the job rows
    // are read from it, and the plain template is then made from that same file.
    auto jobs = migrated_job_rows(template_file, dir / "reference.sqlite3");
    if (!jobs || jobs->rows.size() != static_cast<std::size_t>(kLegacyCards)) {
        std::fprintf(stderr, "reference migration failed\n");
        return 1;
    }
    const auto plain_template = dir / "plain_template.sqlite3";
    if (auto built = build_plain_template(dir / "reference.sqlite3", plain_template); !built) {
        std::fprintf(stderr, "plain template failed: %s\n", built.error().to_string().c_str());
        return 1;
    }

    // Registering only stores the lambda. It refers to locals of main, which are still alive when
    // RunSpecifiedBenchmarks calls it below.
    benchmark::RegisterBenchmark("Migrate10kLegacyCards/MigrateDatabase",
                                 [&](benchmark::State& state) {
                                     run_on_copies(state, template_file, work_file,
                                                   [](const db::Connection& conn) { return migrate_database(conn); });
                                 })
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("Migrate10kLegacyCards/PlainJobInserts",
                                 [&](benchmark::State& state) {
                                     run_on_copies(state, plain_template, work_file, [&](const db::Connection& conn) {
                                         return write_plain(conn, *jobs, false);
                                     });
                                 })
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("Migrate10kLegacyCards/PlainJobInsertsAndCardLinks",
                                 [&](benchmark::State& state) {
                                     run_on_copies(state, plain_template, work_file, [&](const db::Connection& conn) {
                                         return write_plain(conn, *jobs, true);
                                     });
                                 })
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);

    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
