// Creating a generator card in a project that already holds a hundred cards, with a default
// portrait saved: the read of the portrait and the settings, placement and the insert.
#include "support/image_fixtures.h"
#include "support/temp_dir.h"
#include "workspace/workspace_store.h"

#include <benchmark/benchmark.h>

namespace {

using namespace lumacrest;

void BM_CreateGeneratorCard(benchmark::State& state) {
    test::TempDir dir;
    auto opened = WorkspaceStore::open(dir / "data");
    if (!opened) return state.SkipWithError(opened.error().to_string().c_str());
    auto& store = **opened;
    auto project = store.create_project("bench");
    (void)store.add_persona_from_bytes("me", test::make_png(64, 64), true);
    for (int i = 0; i < 100; ++i)
        (void)store.create_generator_card(
            {.project_id = project->project.id, .workflow_id = std::string(kRecreateWorkflowId)});
    for (auto _ : state) {
        auto card = store.create_generator_card(
            {.project_id = project->project.id, .workflow_id = std::string(kRecreateWorkflowId)});
        state.PauseTiming();
        if (!card) return state.SkipWithError(card.error().to_string().c_str());
        (void)store.delete_generator_card(card->id);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_CreateGeneratorCard)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
