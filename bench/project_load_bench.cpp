// Loading a large project (2,000 generator cards with one batch each, 8,000 result cards, 1,000
// image cards) through the store, alone and with its JSON text, against the sqlite3 command-line
// tool printing the same five queries as JSON from the same file.
#include "support/temp_dir.h"
#include "workspace/row_cursor.h"
#include "workspace/workspace_store.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <stdexcept>

namespace {

using namespace lumacrest;

constexpr int kGeneratorCards = 2000;
// Results per generator card: 2,000 * 4 gives the 8,000 result cards. kRatios is indexed by the
// result's place, so it needs at least this many entries.
constexpr int kResultsPerCard = 4;
constexpr int kImageCards = 1000;
constexpr const char* kRatios[] = {"3:4", "9:16", "16:9", "4:3"};

// Turns a failed Result into an exception, since the fixture is filled from a constructor, which
// has no Result to return.
void must(const Result<void>& done) {
    if (!done) throw std::runtime_error(done.error().to_string());
}

// Runs a prepared statement once for one row. The values must come in the order of the parameter
// numbers, not of the columns: a number used twice, such as ?6 for both timestamps, takes a single
// value.
template <typename... Values>
void insert_row(db::Statement& stmt, const Values&... values) {
    must(stmt.reset());
    stmt.bind_all(values...);
    auto ran = stmt.run();
    if (!ran) throw std::runtime_error(ran.error().to_string());
}

GeneratorCardParams sample_params(int i) {
    GeneratorCardParams p;
    p.ref_image_source = "/data/uploads/ref_" + std::to_string(i) + ".png";
    p.ref_template_title = "模板 " + std::to_string(i % 40);
    p.persona_image_path = "/data/personas/per_default.png";
    p.main_title = "第" + std::to_string(i) + "期：三分钟看懂爆款封面";
    p.sub_title = "副标题文字";
    p.extra_prompt = "明亮的背景，人物居中";
    p.selected_logo_ids = {"logo_builtin_a", "logo_builtin_b"};
    p.aspect_ratios = {"3:4", "9:16", "16:9", "4:3"};
    return p;
}

// Writes 13,000 rows straight through the store's connection: 2,000 generator cards, 2,000
// batches, 8,000 results and 1,000 image cards. The guard holds the connection until the function
// returns, so the store must not be asked to load anything in between. The statements are declared
// last and so are destroyed before the transaction and the guard.
void fill_project(WorkspaceStore& store, const std::string& project) {
    auto guard = store.lock_conn();
    if (!guard) throw std::runtime_error(guard.error().to_string());
    const auto& conn = guard->conn();
    auto tx = db::Transaction::begin(conn, db::TxMode::Deferred);
    if (!tx) throw std::runtime_error(tx.error().to_string());
    auto gen = db::Statement::prepare(
        conn,
        "INSERT INTO generator_cards (id, project_id, workflow_id, source_result_card_id, pos_x, pos_y, params_json, "
        "created_at, updated_at) VALUES (?1, ?2, 'viral_cover_recreate_v1', NULL, ?3, ?4, ?5, ?6, ?6)");
    auto batch = db::Statement::prepare(
        conn,
        "INSERT INTO generation_batches (id, project_id, generator_card_id, workflow_id, requires_persona, "
        "batch_index, quality_tier, bound_model, resolution, prompt_snapshot, params_snapshot_json, created_at) "
        "VALUES (?1, ?2, ?3, 'viral_cover_recreate_v1', 1, 1, '2K', 'gpt-image-2-6/sunburst-image-to-image', '2K', "
        "?4, ?5, ?6)");
    // Thirteen values fill fifteen columns: the status is a literal and ?13 serves both
    // timestamps.
    auto result = db::Statement::prepare(
        conn,
        "INSERT INTO result_cards (id, job_id, project_id, batch_id, generator_card_id, aspect_ratio, "
        "title_snapshot, pos_x, pos_y, status, task_id, history_cover_id, local_file_path, created_at, updated_at) "
        "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, 'succeeded', ?10, ?11, ?12, ?13, ?13)");
    auto image = db::Statement::prepare(
        conn,
        "INSERT INTO canvas_image_cards (id, project_id, title, aspect_ratio, natural_width, natural_height, "
        "local_file_path, pos_x, pos_y, created_at, updated_at) VALUES (?1, ?2, ?3, '3:4', 1080, 1440, ?4, ?5, ?6, "
        "?7, ?7)");
    if (!gen || !batch || !result || !image) throw std::runtime_error("prepare failed");

    for (int i = 0; i < kGeneratorCards; ++i) {
        const std::string n = std::to_string(i);
        const std::string params = to_json_text(sample_params(i));
        // One second later for each card, so the queries ordered by created_at have a definite
        // order between cards. The four results of one card share its time.
        const std::int64_t at = 1'700'000'000 + i;
        insert_row(*gen, "gen_" + n, project, 80.0, 80.0 + 800.0 * i, params, at);
        // The prompt snapshot is 600 bytes of filler, which gives each batch row some text to load
        // and print.
        insert_row(*batch, "batch_" + n, project, "gen_" + n, std::string(600, 'p'), params, at);
        for (int r = 0; r < kResultsPerCard; ++r) {
            // Card number and place together keep the id unique: card 7, place 2 gives res_7_2.
            const std::string id = n + "_" + std::to_string(r);
            insert_row(*result, "res_" + id, "job_" + id, project, "batch_" + n, "gen_" + n, kRatios[r],
                       "第" + n + "期：三分钟看懂爆款封面", 556.0 + 312.0 * r, 80.0 + 800.0 * i, "task_" + id,
                       "hist_" + id, "/data/covers/hist_" + id + ".png", at);
        }
    }
    for (int i = 0; i < kImageCards; ++i) {
        const std::string n = std::to_string(i);
        // The braces make the sum a 64-bit integer, the same type that the other inserts bind for
        // their time.
        insert_row(*image, "imgcard_" + n, project, "图片 " + n, "/data/uploads/img_" + n + ".png", -400.0,
                   80.0 + 600.0 * i, std::int64_t{1'700'000'000} + i);
    }
    must(tx->commit());
}

// The five queries of a project load, for the command-line tool.
// The same five queries the store runs, with the same column lists.
std::string cli_script(const std::string& project) {
    // The dot-command stores the id under @p once for all five queries, and the line break after
    // it ends the command. The column lists come from the same select_columns templates as the row
    // types, so a column added there reaches the tool as well.
    return ".parameter set @p '" + project +
           "'\n"
           "SELECT " +
           select_columns<CanvasProjectSummary>() +
           ", p.viewport_json FROM projects p WHERE p.id = @p;\n"
           "SELECT " +
           select_columns<GeneratorCard>() +
           " FROM generator_cards WHERE project_id = @p ORDER BY created_at ASC;\n"
           "SELECT " +
           select_columns<GenerationBatch>() +
           " FROM generation_batches WHERE project_id = @p ORDER BY batch_index ASC;\n"
           "SELECT " +
           select_columns<ResultCard>() + " FROM " + std::string(kResultCardSource) +
           " WHERE r.project_id = @p ORDER BY r.created_at ASC;\n"
           "SELECT " +
           select_columns<CanvasImageCard>() +
           " FROM canvas_image_cards WHERE project_id = @p ORDER BY created_at ASC;\n";
}

// Builds the database once and keeps what the benchmarks need: the open store, the project id the
// store gave out, and the shell command that runs the same queries on the same file.
struct LargeProject {
    LargeProject() {
        auto opened = WorkspaceStore::open(dir.path() / "data");
        if (!opened) throw std::runtime_error(opened.error().to_string());
        store = *opened;
        auto created = store->create_project("bench");
        if (!created) throw std::runtime_error(created.error().to_string());
        project = created->project.id;
        fill_project(*store, project);
        script = dir.path() / "load.sql";
        // The temporary stream is destroyed at the end of this statement, which flushes and closes
        // the script before any command reads it.
        std::ofstream(script) << cli_script(project);
        command = "sqlite3 -json '" + (dir.path() / "data" / std::string(kDatabaseFileName)).string() + "' < '" +
                  script.string() + "'";
    }

    // Declared first so that it exists before the constructor body uses it and is destroyed last,
    // after the store has let go of the database inside.
    test::TempDir dir;
    std::shared_ptr<WorkspaceStore> store;
    std::string project;
    std::filesystem::path script;
    std::string command;
};

// Built on the first call and shared afterwards. Each benchmark calls this before its loop, so the
// filling is not part of any measured time.
LargeProject& large_project() {
    static LargeProject fixture;
    return fixture;
}

void BM_LoadProject(benchmark::State& state) {
    auto& fixture = large_project();
    std::size_t cards = 0;
    for (auto _ : state) {
        // The snapshot lives for one iteration, so freeing its rows is timed together with loading
        // them.
        auto snapshot = fixture.store->load_project(fixture.project);
        if (!snapshot) {
            state.SkipWithError(snapshot.error().to_string().c_str());
            return;
        }
        // Comes to 2,000 + 8,000 + 1,000 = 11,000 when the whole project is loaded, so the counter
        // shows at a glance whether rows are missing.
        cards = snapshot->generator_cards.size() + snapshot->result_cards.size() + snapshot->image_cards.size();
        benchmark::DoNotOptimize(snapshot);
    }
    state.counters["cards"] = static_cast<double>(cards);
}
BENCHMARK(BM_LoadProject)->Unit(benchmark::kMillisecond)->UseRealTime();

// What the page receives: the snapshot as JSON text.
void BM_LoadProjectAsJson(benchmark::State& state) {
    auto& fixture = large_project();
    std::size_t bytes = 0;
    for (auto _ : state) {
        auto snapshot = fixture.store->load_project(fixture.project);
        if (!snapshot) {
            state.SkipWithError(snapshot.error().to_string().c_str());
            return;
        }
        const std::string text = to_json_text(*snapshot);
        bytes = text.size();
        benchmark::DoNotOptimize(text);
    }
    state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_LoadProjectAsJson)->Unit(benchmark::kMillisecond)->UseRealTime();

// The tool's own start, query and JSON printing, read to the end through a pipe.
void BM_SqliteCliJson(benchmark::State& state) {
    auto& fixture = large_project();
    std::size_t bytes = 0;
    std::vector<char> buffer(1 << 16);
    for (auto _ : state) {
        // The command goes through a shell, which does the redirect from the script. A missing
        // sqlite3 therefore still gives a pipe and only shows in the exit status that pclose
        // returns.
        FILE* pipe = popen(fixture.command.c_str(), "r");
        if (!pipe) {
            state.SkipWithError("cannot start sqlite3");
            return;
        }
        // Starts again each time, so the counter holds the size of one output and not the sum over
        // the iterations.
        bytes = 0;
        while (const std::size_t n = std::fread(buffer.data(), 1, buffer.size(), pipe)) bytes += n;
        // Waits for the tool to exit, so its whole run falls within the iteration.
        if (pclose(pipe) != 0) {
            state.SkipWithError("sqlite3 failed");
            return;
        }
    }
    state.counters["bytes"] = static_cast<double>(bytes);
}
// Real time is needed because the tool works in its own process, and this process's CPU time would
// leave that work out.
BENCHMARK(BM_SqliteCliJson)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
