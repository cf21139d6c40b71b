// Twenty dropped images of about 5 MiB each made into canvas image cards through the command, the
// way the page calls it, against the image gate alone on the same files' bytes. In turns within
// each iteration, so both meet the same load; the counters give each one's mean time and the ratio
// (goal: the import at most 1.3 times the gate). Each iteration imports into a fresh project.
//
//   dropped_image_import_bench [benchmark flags]
#include "app/app_state.h"
#include "app/command_dispatch.h"
#include "delivery/image_gate.h"
#include "support/engine/engine_fixture.h"
#include "support/image_fixtures.h"
#include "support/memory_keyring_driver.h"
#include "support/temp_dir.h"
#include "util/files.h"

#include <benchmark/benchmark.h>

#include <chrono>

namespace {

namespace fs = std::filesystem;
using namespace lumacrest;
using Clock = std::chrono::steady_clock;

constexpr int kImages = 20;

// An image of the encoding whose file is close to 5 MiB.
Bytes five_mib_image(int format, std::uint32_t seed) {
    switch (format) {
    case 0: return test::make_png(1322 + seed % 2, 1322, test::Pattern::Noise, false);
    default: return test::make_jpeg(2320 + seed % 2, 2320, test::Pattern::Noise, 92);
    }
}

struct Studio {
    test::TempDir dir;
    test::MemoryVault vault;
    std::shared_ptr<AppState> state = std::make_shared<AppState>();
    std::vector<std::string> paths;
    std::vector<Bytes> images;
};

bool open_studio(Studio& studio, int format) {
    auto store = WorkspaceStore::open(studio.dir.path() / "data");
    if (!store) return false;
    OrchestratorOptions options;
    options.runtime = std::make_shared<test::ManualTaskRuntime>();
    auto engine = GenerationOrchestrator::create(*store, studio.vault.vault(), std::make_shared<test::FakeKieGateway>(),
                                                 std::make_shared<test::RecordingEventSink>(),
                                                 test::source_resource_root(), options);
    if (!engine) return false;
    studio.state->store = *store;
    studio.state->orchestrator = *engine;
    std::vector<fs::path> dropped;
    for (int i = 0; i < kImages; ++i) {
        studio.images.push_back(five_mib_image(format, static_cast<std::uint32_t>(i)));
        const fs::path file = studio.dir.path() / "desktop" / ("dropped_" + std::to_string(i) + ".png");
        if (!make_directories(file.parent_path()) || !write_file_bytes(file, studio.images.back())) return false;
        dropped.push_back(file);
        studio.paths.push_back(file.string());
    }
    studio.state->os_dropped_paths.record(dropped);
    return true;
}

bool import_all(Studio& studio, std::string& failure) {
    auto project = studio.state->store->create_project("bench");
    if (!project) return false;
    bool ok = false;
    CommandResponder responder("create_canvas_image_cards_from_paths", [&](CommandOutcome outcome) {
        ok = outcome.ok;
        if (!ok) failure = outcome.json;
    });
    const Json args = {{"projectId", project->project.id}, {"paths", studio.paths}, {"startX", 0}, {"startY", 0}};
    dispatch_command({studio.state, nullptr}, {"create_canvas_image_cards_from_paths", args, std::nullopt},
                     std::move(responder));
    return ok;
}

double seconds_since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

void BM_ImportAgainstGate(benchmark::State& state) {
    Studio studio;
    if (!open_studio(studio, static_cast<int>(state.range(0)))) {
        state.SkipWithError("the studio could not be set up");
        return;
    }
    std::size_t total = 0;
    for (const Bytes& image : studio.images) total += image.size();
    double import_seconds = 0, gate_seconds = 0;
    for (auto _ : state) {
        auto start = Clock::now();
        for (const Bytes& image : studio.images) {
            auto inspected = validate_and_inspect_image_bytes(image);
            benchmark::DoNotOptimize(inspected);
        }
        gate_seconds += seconds_since(start);
        start = Clock::now();
        std::string failure;
        if (!import_all(studio, failure)) {
            state.SkipWithError(failure.c_str());
            return;
        }
        import_seconds += seconds_since(start);
    }
    const auto n = static_cast<double>(state.iterations());
    state.counters["import_ms"] = import_seconds / n * 1000;
    state.counters["gate_ms"] = gate_seconds / n * 1000;
    state.counters["import_per_gate"] = import_seconds / gate_seconds;
    state.counters["mib_per_image"] = static_cast<double>(total) / kImages / (1 << 20);
    state.SetLabel(state.range(0) == 0 ? "png" : "jpeg");
}

BENCHMARK(BM_ImportAgainstGate)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

}  // namespace

BENCHMARK_MAIN();
