// The settings row is read before every call to the generation service.
#include "support/temp_dir.h"
#include "workspace/workspace_store.h"

#include <benchmark/benchmark.h>

#include <cstdlib>

namespace {

void BM_GetSettings(benchmark::State& state) {
    lumacrest::test::TempDir dir;
    auto store = lumacrest::WorkspaceStore::open(dir / "data");
    if (!store) {
        state.SkipWithError(store.error().to_string().c_str());
        return;
    }
    for (auto _ : state) {
        auto settings = (*store)->get_settings();
        benchmark::DoNotOptimize(settings);
    }
}
BENCHMARK(BM_GetSettings);

}  // namespace

BENCHMARK_MAIN();
