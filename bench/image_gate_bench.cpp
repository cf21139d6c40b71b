// Every image the studio stores, uploads or downloads goes through one full decode in the gate.
//
//   image_gate_bench [benchmark flags] [FILE...]   time the gate on each file, and reading the picked file
//                                                   plus the gate (generated images without files: gate only)
//   image_gate_bench --peak FILE                    one gate call on the bytes already read; prints the memory
//                                                   it took as one JSON line
//   image_gate_bench --peak-read FILE               the same for reading the picked file plus the gate
//
// bench/compare_image_gate.py runs both against Pillow's full decode of the same files.
#include "delivery/image_gate.h"
#include "delivery/picked_image_file.h"
#include "support/image_fixtures.h"
#include "util/files.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

using lumacrest::Bytes;

void run_gate(benchmark::State& state, const Bytes& bytes) {
    for (auto _ : state) {
        auto result = lumacrest::validate_and_inspect_image_bytes(bytes);
        if (!result) {
            state.SkipWithError(result.error().message().c_str());
            return;
        }
        benchmark::DoNotOptimize(result);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}

// What a picked or dropped file costs: reading it, then the gate on its bytes.
void run_read_and_gate(benchmark::State& state, const std::string& path, std::size_t size) {
    for (auto _ : state) {
        auto bytes = lumacrest::read_picked_image_file(path);
        if (!bytes) {
            state.SkipWithError(bytes.error().message().c_str());
            return;
        }
        auto result = lumacrest::validate_and_inspect_image_bytes(*bytes);
        if (!result) {
            state.SkipWithError(result.error().message().c_str());
            return;
        }
        benchmark::DoNotOptimize(result);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
}

// A field of /proc/self/status in KiB, or -1.
long status_kib(std::string_view field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.starts_with(field) && line.size() > field.size() && line[field.size()] == ':')
            return std::stol(line.substr(field.size() + 1));
    return -1;
}

// Resets the peak resident size to the current one, so the peak after a call is that call's.
bool reset_peak_rss() {
    std::ofstream clear_refs("/proc/self/clear_refs");
    clear_refs << "5";
    return static_cast<bool>(clear_refs.flush());
}

// With `with_read` the peak is reset before the file is read, so it covers the file's bytes too.
int report_peak(const char* path, bool with_read) {
    bool reset = false;
    long rss_before = 0;
    auto start = std::chrono::steady_clock::now();
    const auto start_measuring = [&] {
        reset = reset_peak_rss();
        rss_before = status_kib("VmRSS");
        start = std::chrono::steady_clock::now();
    };
    if (with_read) start_measuring();
    const auto bytes = lumacrest::read_picked_image_file(path);
    if (!bytes) {
        std::fprintf(stderr, "%s: %s\n", path, bytes.error().message().c_str());
        return 1;
    }
    if (!with_read) start_measuring();
    const auto result = lumacrest::validate_and_inspect_image_bytes(*bytes);
    const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
    const long peak = status_kib("VmHWM");
    const long rss_after = status_kib("VmRSS");
    std::printf(
        "{\"file\":\"%s\",\"with_read\":%s,\"ok\":%s,\"extension\":\"%s\",\"width\":%u,\"height\":%u,"
        "\"input_bytes\":%zu,\"peak_reset\":%s,\"rss_before_kib\":%ld,\"peak_kib\":%ld,\"rss_after_kib\":%ld,"
        "\"ms\":%.2f,\"message\":\"%s\"}\n",
        path, with_read ? "true" : "false", result ? "true" : "false", result ? result->extension.c_str() : "",
        result ? result->width : 0, result ? result->height : 0, bytes->size(), reset ? "true" : "false", rss_before,
        peak, rss_after, took.count(), result ? "" : result.error().message().c_str());
    return result ? 0 : 2;
}

std::vector<std::pair<std::string, Bytes>> generated_images() {
    using namespace lumacrest::test;
    return {{"generated_png_2048_noise", make_png(2048, 2048, Pattern::Noise)},
            {"generated_jpeg_4096", make_jpeg(4096, 4096)},
            {"generated_webp_4096", make_webp(4096, 4096)}};
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::string_view(argv[1]) == "--peak") return report_peak(argv[2], false);
    if (argc == 3 && std::string_view(argv[1]) == "--peak-read") return report_peak(argv[2], true);

    benchmark::Initialize(&argc, argv);
    std::vector<std::pair<std::string, Bytes>> images;
    const bool from_files = argc > 1;
    for (int i = 1; i < argc; ++i) {
        auto bytes = lumacrest::read_file_bytes(argv[i]);
        if (!bytes) {
            std::fprintf(stderr, "%s: %s\n", argv[i], bytes.error().message().c_str());
            return 1;
        }
        images.emplace_back(argv[i], std::move(*bytes));
    }
    if (images.empty()) images = generated_images();

    for (const auto& [name, bytes] : images)
        benchmark::RegisterBenchmark(("BM_ImageGate/" + name).c_str(),
                                     [&bytes = bytes](benchmark::State& state) { run_gate(state, bytes); })
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
    if (from_files)
        for (const auto& [name, bytes] : images)
            benchmark::RegisterBenchmark(
                ("BM_ReadAndGate/" + name).c_str(),
                [&name = name, size = bytes.size()](benchmark::State& state) { run_read_and_gate(state, name, size); })
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
