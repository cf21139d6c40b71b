// The generation ledger under load: result cards with their jobs across 50 projects.
//
// - Outcome writes (record_job_progress, record_job_succeeded) on 100,000 cards, each call timed,
//   p50 and p99, beside the plain single-row UPDATE of a job by primary key on a second
//   connection to the same file, all in one run.
// - Start-up reconciliation followed by the resume sweep, at 50,000 and 100,000 jobs.
// - Deleting a project of 500 and of 1,000 result cards with its cascades, at both sizes.
//
// Each runs with the lookup indexes the store creates at open and, for comparison, with them
// dropped (the schema as first written).

#include "support/temp_dir.h"
#include "workspace/schema.h"
#include "workspace/workspace_store.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace lumacrest {
namespace {

using Clock = std::chrono::steady_clock;

constexpr int kProjects = 50;
constexpr int kCardsPerBatch = 4;
constexpr const char* kRatios[] = {"3:4", "9:16", "16:9", "4:3"};

void must(const Result<void>& done) {
    if (!done) throw std::runtime_error(done.error().to_string());
}

template <typename T>
T must(Result<T> done) {
    if (!done) throw std::runtime_error(done.error().to_string());
    return std::move(*done);
}

template <typename... Values>
void insert_row(db::Statement& stmt, const Values&... values) {
    must(stmt.reset());
    stmt.bind_all(values...);
    must(stmt.run());
}

// What job n holds: most finished, 1 in 100 generating with a task, 1 in 100 uploading without
// one, 1 in 50 failed on the network with a task (the sweep's work), 1 in 50 failed for good.
struct JobState {
    const char* status;
    bool has_task;
    const char* error_code;
};

JobState state_of(int n) {
    if (n % 100 == 0) return {"generating", true, nullptr};
    if (n % 100 == 1) return {"uploading", false, nullptr};
    if (n % 50 == 2) return {"failed", true, "NETWORK_RETRYABLE"};
    if (n % 50 == 3) return {"failed", true, "TASK_FAILED"};
    return {"succeeded", true, nullptr};
}

struct Statements {
    db::Statement generator;
    db::Statement batch;
    db::Statement job;
    db::Statement card;
};

Statements prepare_inserts(const db::Connection& conn) {
    return {
        must(db::Statement::prepare(
            conn,
            "INSERT INTO generator_cards (id, project_id, workflow_id, pos_x, pos_y, params_json, created_at, "
            "updated_at) VALUES (?1, ?2, 'viral_cover_recreate_v1', 80, ?3, ?4, 1, 1)")),
        must(db::Statement::prepare(
            conn,
            "INSERT INTO generation_batches (id, project_id, generator_card_id, workflow_id, requires_persona, "
            "batch_index, quality_tier, bound_model, resolution, prompt_snapshot, params_snapshot_json, created_at) "
            "VALUES (?1, ?2, ?3, 'viral_cover_recreate_v1', 1, 1, '2K', 'm', '2K', 'prompt', ?4, 1)")),
        must(db::Statement::prepare(
            conn,
            "INSERT INTO generation_jobs (id, result_card_id, batch_id, project_id_snapshot, project_name_snapshot, "
            "workflow_id, requires_persona, aspect_ratio, quality_tier, bound_model, resolution, title_snapshot, "
            "params_snapshot_json, attempt_seq, status, task_id, error_code, created_at, updated_at) "
            "VALUES (?1, ?2, ?3, ?4, 'p', 'viral_cover_recreate_v1', 1, ?5, '2K', 'm', '2K', 't', ?6, 1, ?7, ?8, ?9, "
            "1, 1)")),
        must(db::Statement::prepare(
            conn,
            "INSERT INTO result_cards (id, job_id, project_id, batch_id, generator_card_id, aspect_ratio, "
            "title_snapshot, pos_x, pos_y, attempt_seq, revision, status, task_id, error_code, created_at, "
            "updated_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, 't', ?7, ?8, 1, 1, ?9, ?10, ?11, 1, 1)")),
    };
}

// One generator card with one batch of four result cards and their jobs per four cards; `first`
// numbers the jobs so that their states follow state_of.
void fill_project(Statements& s, const std::string& project, int first, int cards, const std::string& params) {
    for (int b = 0; b < cards / kCardsPerBatch; ++b) {
        const int base = first + b * kCardsPerBatch;
        const std::string n = std::to_string(base);
        const std::string gen = "gen_" + n;
        const std::string batch = "batch_" + n;
        insert_row(s.generator, gen, project, 800.0 * b, params);
        insert_row(s.batch, batch, project, gen, params);
        for (int r = 0; r < kCardsPerBatch; ++r) {
            const int k = base + r;
            const JobState st = state_of(k);
            const std::string job = "job_" + std::to_string(k);
            const std::string card = "res_" + std::to_string(k);
            const std::optional<std::string> task =
                st.has_task ? std::optional<std::string>("task_" + std::to_string(k)) : std::nullopt;
            const std::optional<std::string> code =
                st.error_code ? std::optional<std::string>(st.error_code) : std::nullopt;
            insert_row(s.job, job, card, batch, project, kRatios[r], params, st.status, task, code);
            insert_row(s.card, card, job, project, batch, gen, kRatios[r], 556.0 + 312.0 * r, 800.0 * b, st.status,
                       task, code);
        }
    }
}

// A data root with `cards` result cards and jobs spread over 50 projects.
class LedgerRoot {
public:
    explicit LedgerRoot(int cards) : m_cards(cards) {
        m_store = must(WorkspaceStore::open(m_dir.path() / "data"));
        auto guard = must(m_store->lock_conn());
        const auto& conn = guard.conn();
        auto tx = must(db::Transaction::begin(conn, db::TxMode::Immediate));
        auto inserts = prepare_inserts(conn);
        auto project = must(db::Statement::prepare(
            conn,
            "INSERT INTO projects (id, name, seeded_initial_card, created_at, updated_at) VALUES (?1, ?2, 1, 1, 1)"));
        const std::string params = to_json_text(GeneratorCardParams{});
        const int per_project = cards / kProjects;
        for (int p = 0; p < kProjects; ++p) {
            const std::string id = "proj_" + std::to_string(p);
            insert_row(project, id, "工程 " + std::to_string(p));
            fill_project(inserts, id, p * per_project, per_project, params);
        }
        must(tx.commit());
        m_next_job = cards;
    }

    WorkspaceStore& store() { return *m_store; }
    int cards() const { return m_cards; }
    std::filesystem::path database_file() const { return m_dir.path() / "data" / std::string(kDatabaseFileName); }

    // With the indexes the store makes at open, or with none but the primary keys.
    void set_indexed(bool indexed) {
        auto guard = must(m_store->lock_conn());
        if (indexed) return must(guard.conn().exec(kIndexBatch));
        std::vector<std::string> names;
        {
            auto select = must(db::Statement::prepare(
                guard.conn(), "SELECT name FROM sqlite_master WHERE type = 'index' AND sql IS NOT NULL"));
            while (must(select.step())) names.push_back(select.column_text(0));
        }
        for (const auto& name : names) must(guard.conn().exec("DROP INDEX " + name));
    }

    // A project of its own with `cards` result cards, to be deleted.
    std::string add_project(int cards) {
        auto guard = must(m_store->lock_conn());
        const auto& conn = guard.conn();
        auto tx = must(db::Transaction::begin(conn, db::TxMode::Immediate));
        auto inserts = prepare_inserts(conn);
        const std::string id = "proj_doomed_" + std::to_string(m_next_job);
        auto project = must(db::Statement::prepare(
            conn,
            "INSERT INTO projects (id, name, seeded_initial_card, created_at, updated_at) VALUES (?1, 'x', 1, 0, 0)"));
        insert_row(project, id);
        fill_project(inserts, id, m_next_job, cards, to_json_text(GeneratorCardParams{}));
        m_next_job += cards;
        must(tx.commit());
        return id;
    }

    // Puts the jobs that were uploading back there, as a run that stopped would leave them; the
    // jobs the last sweep took are generating again already.
    void restore_unfinished() {
        auto guard = must(m_store->lock_conn());
        for (const char* table : {"generation_jobs", "result_cards"})
            must(guard.conn().exec(std::string("UPDATE ") + table +
                                   " SET status = 'uploading', error_code = NULL, error_message = NULL "
                                   "WHERE CAST(substr(id, 5) AS INTEGER) % 100 = 1 AND error_code = 'INTERRUPTED'"));
    }

private:
    test::TempDir m_dir;
    std::shared_ptr<WorkspaceStore> m_store;
    int m_cards;
    int m_next_job = 0;
};

LedgerRoot& root_of(int cards) {
    static std::map<int, std::unique_ptr<LedgerRoot>> roots;
    auto& root = roots[cards];
    if (!root) root = std::make_unique<LedgerRoot>(cards);
    return *root;
}

// Per-call times of the loop body, reported as p50 and p99 in microseconds.
class CallTimes {
public:
    void add(Clock::duration d) { m_us.push_back(std::chrono::duration<double, std::micro>(d).count()); }
    void report(benchmark::State& state) {
        if (m_us.empty()) return;
        std::sort(m_us.begin(), m_us.end());
        const auto at = [&](double q) {
            return m_us[static_cast<std::size_t>(q * static_cast<double>(m_us.size() - 1))];
        };
        state.counters["p50_us"] = at(0.50);
        state.counters["p99_us"] = at(0.99);
    }

private:
    std::vector<double> m_us;
};

std::string random_job(std::mt19937& random, int cards) {
    return "job_" + std::to_string(std::uniform_int_distribution<int>(0, cards - 1)(random));
}

void BM_RecordJobProgress(benchmark::State& state) {
    auto& root = root_of(static_cast<int>(state.range(0)));
    root.set_indexed(state.range(1) != 0);
    std::mt19937 random(7);
    CallTimes times;
    for (auto _ : state) {
        const std::string job = random_job(random, root.cards());
        const auto start = Clock::now();
        auto written = root.store().record_job_progress(job, 1, "generating", "task_bench");
        times.add(Clock::now() - start);
        if (!written) return state.SkipWithError(written.error().to_string().c_str());
        benchmark::DoNotOptimize(written);
    }
    times.report(state);
}

void BM_RecordJobSucceeded(benchmark::State& state) {
    auto& root = root_of(static_cast<int>(state.range(0)));
    root.set_indexed(state.range(1) != 0);
    std::mt19937 random(11);
    CallTimes times;
    for (auto _ : state) {
        const std::string job = random_job(random, root.cards());
        const auto start = Clock::now();
        auto written = root.store().record_job_succeeded(job, 1, "/data/covers/bench.png", std::nullopt);
        times.add(Clock::now() - start);
        if (!written) return state.SkipWithError(written.error().to_string().c_str());
        benchmark::DoNotOptimize(written);
    }
    times.report(state);
}

// The yardstick: one UPDATE of a job row by its key, prepared once, on a connection of its own
// with the store's pragmas.
void BM_PlainUpdateByPrimaryKey(benchmark::State& state) {
    auto& root = root_of(static_cast<int>(state.range(0)));
    sqlite3* db = nullptr;
    sqlite3_stmt* update = nullptr;
    if (sqlite3_open_v2(root.database_file().c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) !=
            SQLITE_OK ||
        sqlite3_exec(db, "PRAGMA busy_timeout = 5000; PRAGMA journal_mode = WAL; PRAGMA foreign_keys = ON;", nullptr,
                     nullptr, nullptr) != SQLITE_OK ||
        sqlite3_prepare_v2(db, "UPDATE generation_jobs SET status = ?1, updated_at = ?2 WHERE id = ?3", -1, &update,
                           nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return state.SkipWithError("plain open failed");
    }
    std::mt19937 random(7);
    CallTimes times;
    for (auto _ : state) {
        const std::string job = random_job(random, root.cards());
        const auto start = Clock::now();
        sqlite3_bind_text(update, 1, "generating", -1, SQLITE_STATIC);
        sqlite3_bind_int64(update, 2, 1'700'000'000);
        sqlite3_bind_text(update, 3, job.c_str(), static_cast<int>(job.size()), SQLITE_STATIC);
        const int rc = sqlite3_step(update);
        sqlite3_reset(update);
        times.add(Clock::now() - start);
        if (rc != SQLITE_DONE) {
            state.SkipWithError("plain update failed");
            break;
        }
    }
    times.report(state);
    sqlite3_finalize(update);
    sqlite3_close(db);
}

void BM_ReconcileAndSweep(benchmark::State& state) {
    auto& root = root_of(static_cast<int>(state.range(0)));
    root.set_indexed(state.range(1) != 0);
    std::size_t claimed = 0;
    Clock::duration reconciling{};
    Clock::duration sweeping{};
    for (auto _ : state) {
        state.PauseTiming();
        root.restore_unfinished();
        state.ResumeTiming();
        const auto start = Clock::now();
        must(root.store().reconcile_startup_jobs());
        const auto reconciled = Clock::now();
        claimed = must(root.store().claim_recoverable_network_jobs(false)).size();
        reconciling += reconciled - start;
        sweeping += Clock::now() - reconciled;
    }
    // The two steps apart, so that a change can be traced to one of them.
    const auto mean_ms = [&](Clock::duration d) {
        return std::chrono::duration<double, std::milli>(d).count() / static_cast<double>(state.iterations());
    };
    state.counters["reconcile_ms"] = mean_ms(reconciling);
    state.counters["sweep_ms"] = mean_ms(sweeping);
    state.counters["claimed"] = static_cast<double>(claimed);
}

void BM_DeleteProject(benchmark::State& state) {
    auto& root = root_of(static_cast<int>(state.range(0)));
    root.set_indexed(state.range(2) != 0);
    const int cards = static_cast<int>(state.range(1));
    for (auto _ : state) {
        state.PauseTiming();
        const std::string project = root.add_project(cards);
        state.ResumeTiming();
        benchmark::DoNotOptimize(must(root.store().delete_project(project)));
    }
}

// Reconciliation and deletion first, on roots no other benchmark has written to yet.
// Arguments: cards in the root, then whether the lookup indexes are there.
BENCHMARK(BM_ReconcileAndSweep)->ArgsProduct({{50'000, 100'000}, {1}})->Iterations(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReconcileAndSweep)->ArgsProduct({{50'000, 100'000}, {0}})->Iterations(2)->Unit(benchmark::kMillisecond);
// Arguments: cards in the root, cards of the deleted project, indexes.
BENCHMARK(BM_DeleteProject)
    ->ArgsProduct({{50'000, 100'000}, {500, 1'000}, {1}})
    ->Iterations(10)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DeleteProject)
    ->ArgsProduct({{50'000, 100'000}, {500, 1'000}, {0}})
    ->Iterations(2)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainUpdateByPrimaryKey)->Args({100'000})->Iterations(3000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RecordJobProgress)->Args({100'000, 1})->Iterations(3000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RecordJobSucceeded)->Args({100'000, 1})->Iterations(3000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RecordJobProgress)->Args({100'000, 0})->Iterations(200)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RecordJobSucceeded)->Args({100'000, 0})->Iterations(200)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace lumacrest

BENCHMARK_MAIN();
