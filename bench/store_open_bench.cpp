// Opening the store: a fresh data root, and a reopen of a large one set against a bare
// SQLite open with the same pragmas on the same file. The steps in between (schema batch,
// migration) are timed on their own so that a gap can be traced to one of them.

#include "support/temp_dir.h"
#include "workspace/database.h"
#include "workspace/migration.h"
#include "workspace/schema.h"
#include "workspace/workspace_store.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>

namespace lumacrest {
namespace {

constexpr int kResultCards = 10'000;
constexpr int kCardsPerBatch = 4;
constexpr int kHistoryCovers = 5'000;

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Times `body` per iteration; the work `after` does (closing, removing files) is not counted.
void run_timed(benchmark::State& state, const std::function<bool()>& body, const std::function<void()>& after) {
    for (auto _ : state) {
        const auto start = Clock::now();
        const bool ok = body();
        state.SetIterationTime(seconds_since(start));
        after();
        if (!ok) {
            state.SkipWithError("open failed");
            break;
        }
    }
}

Result<std::string> first_project_id(const db::Connection& conn) {
    auto select = TRY(db::Statement::prepare(conn, "SELECT id FROM projects LIMIT 1"));
    if (!TRY(select.step())) return fail(StudioError::storage("no project"));
    return select.column_text(0);
}

// 10,000 result cards with their jobs (4 per batch, 2,500 batches), 5,000 history covers.
Result<void> fill_large_root(WorkspaceStore& store) {
    auto guard = TRY(store.lock_conn());
    const auto& conn = guard.conn();
    auto tx = TRY(db::Transaction::begin(conn, db::TxMode::Deferred));
    const std::string project_id = TRY(first_project_id(conn));
    const std::string params = to_json_text(GeneratorCardParams{});
    auto card = TRY(db::Statement::prepare(conn,
        "INSERT INTO generator_cards (id, project_id, workflow_id, pos_x, pos_y, params_json, created_at, updated_at) "
        "VALUES ('gen_bench', ?1, 'viral_cover_recreate_v1', 0, 0, ?2, 1, 1)"));
    card.bind_all(project_id, params);
    TRY(card.run());
    auto batch = TRY(db::Statement::prepare(conn,
        "INSERT INTO generation_batches (id, project_id, generator_card_id, workflow_id, requires_persona, batch_index, "
        "quality_tier, bound_model, resolution, prompt_snapshot, params_snapshot_json, created_at) "
        "VALUES (?1, ?2, 'gen_bench', 'viral_cover_recreate_v1', 1, ?3, '2K', ?4, '2K', 'prompt text', ?5, 1)"));
    auto job = TRY(db::Statement::prepare(conn,
        "INSERT INTO generation_jobs (id, result_card_id, batch_id, project_id_snapshot, project_name_snapshot, "
        "workflow_id, requires_persona, aspect_ratio, quality_tier, bound_model, resolution, title_snapshot, "
        "params_snapshot_json, attempt_seq, status, task_id, local_file_path, created_at, updated_at) "
        "VALUES (?1, ?2, ?3, ?4, '默认爆款封面画布', 'viral_cover_recreate_v1', 1, '3:4', '2K', ?5, '2K', "
        "'Lumacrest封面', ?6, 1, 'succeeded', ?7, ?8, 1, 1)"));
    auto result = TRY(db::Statement::prepare(conn,
        "INSERT INTO result_cards (id, job_id, project_id, batch_id, generator_card_id, aspect_ratio, title_snapshot, "
        "pos_x, pos_y, attempt_seq, revision, status, task_id, local_file_path, created_at, updated_at) "
        "VALUES (?1, ?2, ?3, ?4, 'gen_bench', '3:4', 'Lumacrest封面', ?5, 0, 1, 3, 'succeeded', ?6, ?7, 1, 1)"));
    auto history = TRY(db::Statement::prepare(conn,
        "INSERT INTO history_covers (id, project_id_snapshot, project_name_snapshot, workflow_id, aspect_ratio, "
        "quality_tier, title_snapshot, local_file_path, created_at) "
        "VALUES (?1, ?2, '默认爆款封面画布', 'viral_cover_recreate_v1', '3:4', '2K', 'Lumacrest封面', ?3, 1)"));
    for (int b = 0; b < kResultCards / kCardsPerBatch; ++b) {
        const std::string batch_id = "batch_" + std::to_string(b);
        TRY(batch.reset());
        batch.bind_all(batch_id, project_id, b + 1, kDefaultModelId, params);
        TRY(batch.run());
        for (int r = 0; r < kCardsPerBatch; ++r) {
            const int n = b * kCardsPerBatch + r;
            const std::string card_id = "res_" + std::to_string(n);
            const std::string job_id = "job_" + std::to_string(n);
            const std::string task_id = "task_" + std::to_string(n);
            const std::string path = "/data/covers/cover_" + std::to_string(n) + ".png";
            TRY(job.reset());
            job.bind_all(job_id, card_id, batch_id, project_id, kDefaultModelId, params, task_id, path);
            TRY(job.run());
            TRY(result.reset());
            result.bind_all(card_id, job_id, project_id, batch_id, static_cast<double>(n) * 10.0, task_id, path);
            TRY(result.run());
        }
    }
    for (int h = 0; h < kHistoryCovers; ++h) {
        TRY(history.reset());
        history.bind_all("hist_" + std::to_string(h), project_id, "/data/covers/cover_" + std::to_string(h) + ".png");
        TRY(history.run());
    }
    return tx.commit();
}

// The bare open the store is measured against: the same flags and pragmas, nothing else.
sqlite3* plain_open(const std::string& file) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                        nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return nullptr;
    }
    sqlite3_extended_result_codes(db, 1);
    if (sqlite3_exec(db, "PRAGMA busy_timeout = 5000; PRAGMA journal_mode = WAL; PRAGMA foreign_keys = ON;",
                     nullptr, nullptr, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return nullptr;
    }
    return db;
}

// The open's database steps on a connection of our own, up to the given one.
enum class Upto { SchemaBatch, Migration };

Result<db::Connection> open_steps(const std::string& file, Upto upto) {
    auto conn = TRY(db::Connection::open(file));
    TRY(conn.exec("PRAGMA busy_timeout = 5000;"));
    TRY(conn.exec("PRAGMA journal_mode = WAL; PRAGMA foreign_keys = ON;"));
    TRY(conn.query_int64("PRAGMA user_version"));
    TRY(conn.exec(kSchemaBatch));
    if (upto == Upto::Migration) TRY(migrate_database(conn));
    return conn;
}

void register_benchmarks(const std::filesystem::path& scratch, const std::filesystem::path& large_root) {
    const std::string large_file = (large_root / kDatabaseFileName).string();

    benchmark::RegisterBenchmark("StoreOpen/FreshRoot", [scratch](benchmark::State& state) {
        int n = 0;
        std::filesystem::path root;
        std::shared_ptr<WorkspaceStore> store;
        run_timed(
            state,
            [&] {
                root = scratch / ("fresh_" + std::to_string(n++));
                auto opened = WorkspaceStore::open(root);
                if (opened) store = std::move(*opened);
                return static_cast<bool>(opened);
            },
            [&] {
                store.reset();
                std::filesystem::remove_all(root);
            });
    })->UseManualTime()->Unit(benchmark::kMicrosecond);

    benchmark::RegisterBenchmark("Reopen10k/PlainSqliteOpen", [large_file](benchmark::State& state) {
        sqlite3* db = nullptr;
        run_timed(
            state, [&] { return (db = plain_open(large_file)) != nullptr; },
            [&] {
                sqlite3_close(db);
                db = nullptr;
            });
    })->UseManualTime()->Unit(benchmark::kMicrosecond);

    // The same, plus reading the schema once, which any first statement on a connection does.
    benchmark::RegisterBenchmark("Reopen10k/PlainSqliteOpenAndSchemaRead", [large_file](benchmark::State& state) {
        sqlite3* db = nullptr;
        run_timed(
            state,
            [&] {
                db = plain_open(large_file);
                return db && sqlite3_exec(db, "SELECT COUNT(*) FROM sqlite_master", nullptr, nullptr, nullptr) ==
                                 SQLITE_OK;
            },
            [&] {
                sqlite3_close(db);
                db = nullptr;
            });
    })->UseManualTime()->Unit(benchmark::kMicrosecond);

    for (const auto& [name, upto] : {std::pair{"Reopen10k/UpToSchemaBatch", Upto::SchemaBatch},
                                     std::pair{"Reopen10k/UpToMigration", Upto::Migration}}) {
        benchmark::RegisterBenchmark(name, [large_file, upto](benchmark::State& state) {
            db::Connection conn;
            run_timed(
                state,
                [&] {
                    auto opened = open_steps(large_file, upto);
                    if (opened) conn = std::move(*opened);
                    return static_cast<bool>(opened);
                },
                [&] { conn = db::Connection(); });
        })->UseManualTime()->Unit(benchmark::kMicrosecond);
    }

    // The migration alone on an open connection of a current database: the part of a reopen
    // that grows with the ledger.
    benchmark::RegisterBenchmark("Reopen10k/MigrationOnly", [large_file](benchmark::State& state) {
        auto conn = open_steps(large_file, Upto::SchemaBatch);
        if (!conn) {
            state.SkipWithError("open failed");
            return;
        }
        for (auto _ : state) {
            const auto start = Clock::now();
            const auto migrated = migrate_database(*conn);
            state.SetIterationTime(seconds_since(start));
            if (!migrated) {
                state.SkipWithError("migration failed");
                break;
            }
        }
    })->UseManualTime()->Unit(benchmark::kMicrosecond);

    benchmark::RegisterBenchmark("Reopen10k/WorkspaceStoreOpen", [large_root](benchmark::State& state) {
        std::shared_ptr<WorkspaceStore> store;
        run_timed(
            state,
            [&] {
                auto opened = WorkspaceStore::open(large_root);
                if (opened) store = std::move(*opened);
                return static_cast<bool>(opened);
            },
            [&] { store.reset(); });
    })->UseManualTime()->Unit(benchmark::kMicrosecond);
}

}  // namespace
}  // namespace lumacrest

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    lumacrest::test::TempDir dir;
    const auto large_root = dir.path() / "large";
    {
        auto store = lumacrest::WorkspaceStore::open(large_root);
        if (!store) {
            std::fprintf(stderr, "open failed: %s\n", store.error().to_string().c_str());
            return 1;
        }
        if (auto filled = lumacrest::fill_large_root(**store); !filled) {
            std::fprintf(stderr, "fill failed: %s\n", filled.error().to_string().c_str());
            return 1;
        }
    }
    lumacrest::register_benchmarks(dir.path(), large_root);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
