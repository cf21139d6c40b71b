// The reference check that every template, logo and portrait deletion runs: whether any generator
// card, or any job that may still upload its inputs, names a file. Measured for a path that nothing
// names, so every row is looked at, over 5,000 and 10,000 cards with as many jobs (one in ten of
// them open). "Escaped" gives every card and job a title with a line break, so that no row can be
// passed over without parsing its parameters.
#include "support/temp_dir.h"
#include "util/files.h"
#include "util/json.h"
#include "workspace/workspace_store.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

using namespace lumacrest;

std::string card_params(const test::TempDir& dir, int i, bool escaped) {
    const std::string data = path_to_text(dir / "data");
    Json params = {
        {"refImageSource", data + "/templates/tpl_custom_" + std::to_string(i % 300) + ".png"},
        {"refTemplateTitle", "模板 " + std::to_string(i)},
        {"personaImagePath", data + "/personas/per_" + std::to_string(i % 10) + ".png"},
        {"mainTitle", escaped ? "第一行\n第二行 " + std::to_string(i) : "爆款标题 " + std::to_string(i)},
        {"subTitle", "副标题"},
        {"customLogoPaths", Json::array({data + "/logos/logo_custom_" + std::to_string(i % 40) + ".png",
                                         "/builtin/logos/logo_doubao.png"})},
        {"selectedLogoIds", Json::array({"logo_doubao"})},
        {"bgImagePath", nullptr},
        {"aspectRatios", Json::array({"3:4", "9:16"})},
    };
    return json_dump(params);
}

Result<void> fill(WorkspaceStore& store, const test::TempDir& dir, int cards, bool escaped) {
    auto guard = TRY(store.lock_conn());
    const auto& conn = guard.conn();
    auto tx = TRY(db::Transaction::begin(conn, db::TxMode::Immediate));
    const std::string project = [&]() -> std::string {
        auto s = db::Statement::prepare(conn, "SELECT id FROM projects LIMIT 1");
        return s && s->step().value_or(false) ? s->column_text(0) : std::string();
    }();
    auto card = TRY(db::Statement::prepare(
        conn,
        "INSERT INTO generator_cards (id, project_id, workflow_id, pos_x, pos_y, params_json, created_at, updated_at) "
        "VALUES (?1, ?2, 'viral_cover_recreate_v1', 0.0, 0.0, ?3, 0, 0)"));
    auto job = TRY(db::Statement::prepare(
        conn,
        "INSERT INTO generation_jobs (id, result_card_id, batch_id, project_id_snapshot, project_name_snapshot, "
        "workflow_id, requires_persona, aspect_ratio, quality_tier, bound_model, resolution, title_snapshot, "
        "params_snapshot_json, status, created_at, updated_at) "
        "VALUES (?1, ?2, 'batch', ?3, 'p', 'viral_cover_recreate_v1', 1, '3:4', '2K', 'm', '2K', 't', ?4, ?5, 0, 0)"));
    for (int i = 0; i < cards; ++i) {
        const std::string params = card_params(dir, i, escaped);
        const std::string n = std::to_string(i);
        card.bind_all("gen_" + n, project, params);
        TRY(card.run());
        TRY(card.reset());
        const char* status = i % 10 == 0 ? "queued" : i % 10 == 1 ? "failed" : "succeeded";
        job.bind_all("job_" + n, "res_" + n, project, params, status);
        TRY(job.run());
        TRY(job.reset());
    }
    return tx.commit();
}

void BM_ReferenceCheck(benchmark::State& state, bool escaped) {
    test::TempDir dir;
    auto opened = WorkspaceStore::open(dir / "data");
    if (!opened) return state.SkipWithError(opened.error().to_string().c_str());
    auto& store = **opened;
    const int cards = static_cast<int>(state.range(0));
    if (auto filled = fill(store, dir, cards, escaped); !filled)
        return state.SkipWithError(filled.error().to_string().c_str());
    const std::string unnamed = path_to_text(dir / "data" / "templates" / "tpl_custom_unnamed.png");

    for (auto _ : state) {
        auto guard = store.lock_conn();
        auto referenced = WorkspaceStore::is_asset_referenced_by_any_card(*guard, unnamed);
        if (!referenced || *referenced) return state.SkipWithError("the unnamed path counted as named");
        benchmark::DoNotOptimize(referenced);
    }
    // Seconds per card; the same figure at both sizes means the check grows linearly.
    state.counters["per_card"] = benchmark::Counter(
        static_cast<double>(cards), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

BENCHMARK_CAPTURE(BM_ReferenceCheck, plain, false)->Arg(5000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ReferenceCheck, escaped, true)->Arg(5000)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
