// Opening the store: a fresh data root, and a reopen of a large one set against a bare
// SQLite open with the same pragmas on the same file, alone and with the open's check for
// result cards without a job as one plain query (the reopen's goal is at most 1.2 times the
// latter). The steps in between (schema batch, migration) are timed on their own so that a gap
// can be traced to one of them.

#include "support/temp_dir.h"
#include "workspace/database.h"
#include "workspace/migration.h"
#include "workspace/schema.h"
#include "workspace/workspace_store.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace lumacrest {
namespace {

constexpr int kResultCards = 10'000;
constexpr int kCardsPerBatch = 4;
constexpr int kHistoryCovers = 5'000;

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// Manual time in microseconds, with the fastest repetition beside the mean and median: on a
// shared machine the minimum is the steadiest figure to set two variants against.
void timed_in_microseconds(benchmark::internal::Benchmark* b) {
    b->UseManualTime()->Unit(benchmark::kMicrosecond)->ComputeStatistics("min", [](const std::vector<double>& v) {
        return *std::min_element(v.begin(), v.end());
    });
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
    auto card = TRY(db::Statement::prepare(
        conn,
        "INSERT INTO generator_cards (id, project_id, workflow_id, pos_x, pos_y, params_json, created_at, updated_at) "
        "VALUES ('gen_bench', ?1, 'viral_cover_recreate_v1', 0, 0, ?2, 1, 1)"));
    card.bind_all(project_id, params);
    TRY(card.run());
    auto batch = TRY(db::Statement::prepare(
        conn,
        "INSERT INTO generation_batches (id, project_id, generator_card_id, workflow_id, requires_persona, batch_index, "
        "quality_tier, bound_model, resolution, prompt_snapshot, params_snapshot_json, created_at) "
        "VALUES (?1, ?2, 'gen_bench', 'viral_cover_recreate_v1', 1, ?3, '2K', ?4, '2K', 'prompt text', ?5, 1)"));
    auto job = TRY(db::Statement::prepare(
        conn,
        "INSERT INTO generation_jobs (id, result_card_id, batch_id, project_id_snapshot, project_name_snapshot, "
        "workflow_id, requires_persona, aspect_ratio, quality_tier, bound_model, resolution, title_snapshot, "
        "params_snapshot_json, attempt_seq, status, task_id, local_file_path, created_at, updated_at) "
        "VALUES (?1, ?2, ?3, ?4, '默认爆款封面画布', 'viral_cover_recreate_v1', 1, '3:4', '2K', ?5, '2K', "
        "'Lumacrest封面', ?6, 1, 'succeeded', ?7, ?8, 1, 1)"));
    auto result = TRY(db::Statement::prepare(
        conn,
        "INSERT INTO result_cards (id, job_id, project_id, batch_id, generator_card_id, aspect_ratio, title_snapshot, "
        "pos_x, pos_y, attempt_seq, revision, status, task_id, local_file_path, created_at, updated_at) "
        "VALUES (?1, ?2, ?3, ?4, 'gen_bench', '3:4', 'Lumacrest封面', ?5, 0, 1, 3, 'succeeded', ?6, ?7, 1, 1)"));
    auto history = TRY(db::Statement::prepare(
        conn,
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
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr) !=
        SQLITE_OK) {
        sqlite3_close(db);
        return nullptr;
    }
    sqlite3_extended_result_codes(db, 1);
    if (sqlite3_exec(db, "PRAGMA busy_timeout = 5000; PRAGMA journal_mode = WAL; PRAGMA foreign_keys = ON;", nullptr,
                     nullptr, nullptr) != SQLITE_OK) {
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

// One reopen of the store, timed without the close that follows; nothing when it fails.
std::optional<double> timed_store_reopen(const std::filesystem::path& root) {
    const auto start = Clock::now();
    const auto opened = WorkspaceStore::open(root);
    const double seconds = seconds_since(start);
    return opened ? std::optional<double>(seconds) : std::nullopt;
}

// One bare open with the plain scan, timed the same way.
std::optional<double> timed_plain_open_and_scan(const std::string& file) {
    const std::string scan(kSelectLegacyCards);
    const auto start = Clock::now();
    sqlite3* db = plain_open(file);
    const bool ok = db && sqlite3_exec(db, scan.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
    const double seconds = seconds_since(start);
    sqlite3_close(db);
    return ok ? std::optional<double>(seconds) : std::nullopt;
}

void run_each(benchmark::State& state, const std::function<std::optional<double>()>& timed_once) {
    for (auto _ : state) {
        const auto seconds = timed_once();
        if (!seconds) {
            state.SkipWithError("open failed");
            break;
        }
        state.SetIterationTime(*seconds);
    }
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
    })->Apply(timed_in_microseconds);

    benchmark::RegisterBenchmark("Reopen10k/PlainSqliteOpen", [large_file](benchmark::State& state) {
        sqlite3* db = nullptr;
        run_timed(
            state, [&] { return (db = plain_open(large_file)) != nullptr; },
            [&] {
                sqlite3_close(db);
                db = nullptr;
            });
    })->Apply(timed_in_microseconds);

    // The same, plus reading the schema once, which any first statement on a connection does.
    benchmark::RegisterBenchmark("Reopen10k/PlainSqliteOpenAndSchemaRead", [large_file](benchmark::State& state) {
        sqlite3* db = nullptr;
        run_timed(
            state,
            [&] {
                db = plain_open(large_file);
                return db &&
                       sqlite3_exec(db, "SELECT COUNT(*) FROM sqlite_master", nullptr, nullptr, nullptr) == SQLITE_OK;
            },
            [&] {
                sqlite3_close(db);
                db = nullptr;
            });
    })->Apply(timed_in_microseconds);

    // The bare open plus the check for result cards without a job, as one plain query: the work
    // the store's reopen cannot do without.
    benchmark::RegisterBenchmark("Reopen10k/PlainSqliteOpenAndLegacyCardScan", [large_file](benchmark::State& state) {
        run_each(state, [&] { return timed_plain_open_and_scan(large_file); });
    })->Apply(timed_in_microseconds);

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
        })->Apply(timed_in_microseconds);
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
    })->Apply(timed_in_microseconds);

    benchmark::RegisterBenchmark("Reopen10k/WorkspaceStoreOpen", [large_root](benchmark::State& state) {
        run_each(state, [&] { return timed_store_reopen(large_root); });
    })->Apply(timed_in_microseconds);

    // The two figures of the goal taken back to back in every iteration, in turns of order, so
    // that both meet the same load on a shared machine. The time is the store's; `ratio` is the
    // median of the iterations' store-to-plain ratios.
    benchmark::RegisterBenchmark("Reopen10k/StoreOpenOverPlainOpenAndScan", [large_root,
                                                                             large_file](benchmark::State& state) {
        std::vector<double> ratios;
        double plain_total = 0;
        bool store_first = true;
        for (auto _ : state) {
            std::optional<double> store;
            std::optional<double> plain;
            if (store_first) store = timed_store_reopen(large_root);
            plain = timed_plain_open_and_scan(large_file);
            if (!store_first) store = timed_store_reopen(large_root);
            store_first = !store_first;
            if (!store || !plain) {
                state.SkipWithError("open failed");
                break;
            }
            state.SetIterationTime(*store);
            ratios.push_back(*store / *plain);
            plain_total += *plain;
        }
        if (ratios.empty()) return;
        std::nth_element(ratios.begin(), ratios.begin() + ratios.size() / 2, ratios.end());
        state.counters["ratio"] = ratios[ratios.size() / 2];
        state.counters["plain_us"] = plain_total * 1e6 / static_cast<double>(ratios.size());
    })->Apply(timed_in_microseconds);

    // The first open of a file that an older build left without the job id index: the one open
    // that builds it.
    benchmark::RegisterBenchmark("Reopen10k/WorkspaceStoreOpenAddingIndex", [large_root,
                                                                             large_file](benchmark::State& state) {
        std::shared_ptr<WorkspaceStore> store;
        const auto drop_index = [&] {
            auto conn = db::Connection::open(large_file);
            return conn && conn->exec("DROP INDEX IF EXISTS idx_result_cards_job_id;");
        };
        if (!drop_index()) {
            state.SkipWithError("could not drop the index");
            return;
        }
        run_timed(
            state,
            [&] {
                auto opened = WorkspaceStore::open(large_root);
                if (opened) store = std::move(*opened);
                return static_cast<bool>(opened);
            },
            [&] {
                store.reset();
                drop_index();
            });
        // The other benchmarks read the file with its index.
        store = WorkspaceStore::open(large_root).value_or(nullptr);
    })->Apply(timed_in_microseconds);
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
