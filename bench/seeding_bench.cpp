// Seeding the built-in library, the part of every open that the catalogs add: reading the two
// catalogs, the unforced runs of a reopen (nothing to add), and the forced runs of a new or
// upgraded database (everything added, every logo refreshed).

#include "support/temp_dir.h"
#include "workspace/builtin_catalogs.h"
#include "workspace/seeding.h"
#include "workspace/workspace_store.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>

namespace lumacrest {
namespace {

using Clock = std::chrono::steady_clock;

void catalogs_read(benchmark::State& state) {
    for (auto _ : state) {
        auto templates = read_template_catalog(builtin_templates_json());
        auto logos = read_logo_catalog(builtin_logos_json());
        if (!templates || !logos) {
            state.SkipWithError("catalog unreadable");
            break;
        }
        benchmark::DoNotOptimize(templates);
        benchmark::DoNotOptimize(logos);
    }
}

// Both runs on the store's connection; `before` (not timed) prepares each iteration.
void seed_runs(benchmark::State& state, WorkspaceStore& store, bool force, const char* before) {
    for (auto _ : state) {
        auto guard = store.lock_conn();
        if (!guard || !guard->conn().exec(before)) {
            state.SkipWithError("preparation failed");
            break;
        }
        const auto start = Clock::now();
        const bool seeded = seed_builtin_templates(guard->conn(), builtin_templates_json(), force) &&
                            seed_builtin_logos(guard->conn(), builtin_logos_json(), force);
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
        if (!seeded) {
            state.SkipWithError("seeding failed");
            break;
        }
    }
}

}  // namespace
}  // namespace lumacrest

int main(int argc, char** argv) {
    using namespace lumacrest;
    benchmark::Initialize(&argc, argv);
    test::TempDir dir;
    auto opened = WorkspaceStore::open(dir.path() / "data");
    if (!opened) {
        std::fprintf(stderr, "open failed: %s\n", opened.error().to_string().c_str());
        return 1;
    }
    const std::shared_ptr<WorkspaceStore> store = *opened;

    benchmark::RegisterBenchmark("Seeding/ReadBothCatalogs", catalogs_read)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("Seeding/UnforcedOnCurrentLibrary",
                                 [store](benchmark::State& state) { seed_runs(state, *store, false, "SELECT 1"); })
        ->UseManualTime()
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark(
        "Seeding/ForcedIntoEmptyLibrary",
        [store](benchmark::State& state) {
            seed_runs(state, *store, true,
                      "DELETE FROM template_items; DELETE FROM template_groups; DELETE FROM product_logos");
        })
        ->UseManualTime()
        ->Unit(benchmark::kMicrosecond);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
