// A dispatch of a generator card with four ratios and three product logos, from the call to its
// reply, against the store writes it is made of (the card's update and the appended batch) with
// the same data, in the same run. Each side has a store of its own that grows by the same batch
// every iteration, so both write into ledgers of the same size. The job tasks a dispatch starts
// are dropped unrun: the figure is the command's own.
//
// Reported: the dispatch's time per call (the benchmark's time), the store writes' time
// per call (`store_writes_us`) and `ratio` = dispatch / store writes.

#include "kie/cover_prompt.h"
#include "kie/generation_orchestrator.h"
#include "kie/input_validation.h"
#include "support/engine/engine_fixture.h"
#include "support/image_fixtures.h"
#include "support/memory_keyring_driver.h"
#include "support/temp_dir.h"
#include "util/files.h"
#include "workspace/vocabulary.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace lumacrest::test {
namespace {

// Nothing a dispatch starts is run.
class DroppingRuntime final : public TaskRuntime {
public:
    void spawn(std::function<void()>) override {}
    bool sleep_for(std::chrono::nanoseconds) override { return false; }
};

class NoPage final : public CardEventSink {
public:
    void on_result_card_updated(const ResultCard&) override {}
    void on_history_cover_added(const HistoryCoverAddedEvent&) override {}
};

// A store with one project and one generator card, four ratios and three built-in logos picked.
struct DispatchStudio {
    TempDir dir;
    MemoryVault vault;
    std::shared_ptr<WorkspaceStore> store;
    std::shared_ptr<GenerationOrchestrator> engine;
    GeneratorCard card;
    GeneratorCardParams params;

    bool open() {
        auto opened = WorkspaceStore::open(dir / "data");
        if (!opened) return false;
        store = *opened;
        if (!vault.vault()->set_secret(kApiKeyAccount, "sk-bench-key-0001")) return false;
        OrchestratorOptions options;
        options.runtime = std::make_shared<DroppingRuntime>();
        auto created =
            GenerationOrchestrator::create(store, vault.vault(), std::make_shared<FakeKieGateway>(),
                                           std::make_shared<NoPage>(), source_resource_root(), std::move(options));
        if (!created) return false;
        engine = *created;

        const std::string portrait = (dir / "data" / "personas" / "me.png").string();
        if (!write_file_bytes(portrait, make_png(64, 64))) return false;
        auto logos = store->list_product_logos();
        auto project = store->create_project("派发基准");
        if (!logos || logos->size() < 3 || !project) return false;
        params.ref_image_source = "/builtin/templates/tpl_cutout_001.webp";
        params.persona_image_path = portrait;
        params.main_title = "三分钟看懂";
        params.sub_title = "新手也能上手";
        params.aspect_ratios = {"3:4", "4:3", "16:9", "9:16"};
        for (std::size_t i = 0; i < 3; ++i) params.selected_logo_ids.push_back((*logos)[i].id);
        auto made = store->create_generator_card({.project_id = project->project.id,
                                                  .workflow_id = std::string(kRecreateWorkflowId),
                                                  .x = 80.0,
                                                  .y = 80.0,
                                                  .params = params});
        if (!made) return false;
        card = *made;
        return true;
    }
};

// The batch a dispatch of the card appends, built once as the dispatch builds it.
Result<NewGenerationBatch> batch_of(DispatchStudio& studio) {
    const auto validated = TRY(validate_generation_inputs(studio.engine->catalogs(), *studio.store,
                                                          source_resource_root(), kRecreateWorkflowId, studio.params));
    const auto logos = TRY(studio.engine->collect_logo_inputs(studio.params, validated.model_id, 2));
    if (logos.size() != 3) return fail(StudioError::validation("the card does not carry three logos"));
    std::vector<LogoImageRef> refs;
    for (std::size_t i = 0; i < logos.size(); ++i) refs.push_back({logos[i].name, 3 + i});
    NewGenerationBatch batch{
        .generator_card_id = studio.card.id,
        .workflow_id = std::string(kRecreateWorkflowId),
        .requires_persona = validated.workflow.requires_persona,
        .quality_tier = studio.params.quality_tier,
        .bound_model = validated.model_id,
        .resolution = validated.resolution,
        .prompt_snapshot = compile_cover_prompt(kRecreateWorkflowId, validated.model_id, studio.params,
                                                studio.params.aspect_ratios.front(), true, refs),
        .params = studio.params,
        .aspect_ratios = studio.params.aspect_ratios};
    return batch;
}

double seconds_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_DispatchAgainstItsStoreWrites(benchmark::State& state) {
    DispatchStudio dispatching;
    DispatchStudio writing;
    if (!dispatching.open() || !writing.open()) {
        state.SkipWithError("the studios did not open");
        return;
    }
    const auto batch = batch_of(writing);
    if (!batch) {
        state.SkipWithError(batch.error().debug_string().c_str());
        return;
    }
    double dispatch_seconds = 0;
    double writes_seconds = 0;
    for (auto _ : state) {
        const auto dispatch_start = std::chrono::steady_clock::now();
        const auto reply =
            dispatching.engine->dispatch_batch(dispatching.card.id, kRecreateWorkflowId, dispatching.params);
        const double dispatch_time = seconds_since(dispatch_start);

        const auto writes_start = std::chrono::steady_clock::now();
        const auto updated =
            writing.store->update_generator_card(writing.card.id, kRecreateWorkflowId, writing.params, true);
        const auto appended = writing.store->append_generation_batch(*batch);
        const double writes_time = seconds_since(writes_start);

        if (!reply || reply->result_cards.size() != 4 || !updated || !appended) {
            state.SkipWithError(!reply ? reply.error().debug_string().c_str() : "a store write failed");
            break;
        }
        state.SetIterationTime(dispatch_time);
        dispatch_seconds += dispatch_time;
        writes_seconds += writes_time;
    }
    const auto iterations = static_cast<double>(state.iterations());
    if (iterations > 0) {
        state.counters["store_writes_us"] = writes_seconds * 1e6 / iterations;
        state.counters["dispatch_us"] = dispatch_seconds * 1e6 / iterations;
        state.counters["ratio"] = dispatch_seconds / writes_seconds;
    }
}

BENCHMARK(BM_DispatchAgainstItsStoreWrites)->Iterations(300)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace lumacrest::test

BENCHMARK_MAIN();
