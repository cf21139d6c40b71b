// A manual export copies the stored cover to the file the user chose, through a temporary file in
// that folder and a rename. Measured against cp(1) copying the same 25 MiB file, in turns within
// each iteration so both meet the same load; the counters give each one's mean time and the ratio
// (goal: export at most 1.5 times cp).
//
//   export_cover_bench [benchmark flags]
#include "delivery/export_cover.h"
#include "support/temp_dir.h"
#include "util/files.h"

#include <benchmark/benchmark.h>

#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <random>

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr std::size_t kCoverBytes = 26'214'400;

lumacrest::Bytes random_bytes(std::size_t size) {
    lumacrest::Bytes bytes(size);
    std::mt19937_64 rng(7);
    for (std::size_t i = 0; i + 8 <= size; i += 8) {
        const std::uint64_t v = rng();
        for (int b = 0; b < 8; ++b) bytes[i + b] = static_cast<std::uint8_t>(v >> (8 * b));
    }
    return bytes;
}

bool run_cp(const fs::path& from, const fs::path& to) {
    const std::string source = from.string(), destination = to.string();
    char* argv[] = {const_cast<char*>("cp"), const_cast<char*>(source.c_str()), const_cast<char*>(destination.c_str()),
                    nullptr};
    pid_t pid = 0;
    if (posix_spawn(&pid, "/bin/cp", nullptr, nullptr, argv, environ) != 0) return false;
    int status = 0;
    return waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

double seconds_since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

void BM_ExportAgainstCp(benchmark::State& state) {
    const lumacrest::test::TempDir dir;
    const fs::path cover = dir.path() / "covers" / "cover.png";
    const fs::path exported = dir.path() / "exports" / "exported.png";
    const fs::path copied = dir.path() / "exports" / "copied.png";
    if (!lumacrest::make_directories(cover.parent_path()) ||
        !lumacrest::write_file_bytes(cover, random_bytes(kCoverBytes)) ||
        !lumacrest::make_directories(exported.parent_path())) {
        state.SkipWithError("the cover could not be written");
        return;
    }
    double export_seconds = 0, cp_seconds = 0;
    for (auto _ : state) {
        auto start = Clock::now();
        if (!run_cp(cover, copied)) {
            state.SkipWithError("cp failed");
            return;
        }
        cp_seconds += seconds_since(start);
        start = Clock::now();
        auto result = lumacrest::export_cover_to_destination(cover, exported);
        export_seconds += seconds_since(start);
        if (!result) {
            state.SkipWithError(result.error().message().c_str());
            return;
        }
    }
    const auto n = static_cast<double>(state.iterations());
    state.counters["export_ms"] = export_seconds / n * 1000;
    state.counters["cp_ms"] = cp_seconds / n * 1000;
    state.counters["export_per_cp"] = export_seconds / cp_seconds;
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * 2 * kCoverBytes));
}

BENCHMARK(BM_ExportAgainstCp)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
