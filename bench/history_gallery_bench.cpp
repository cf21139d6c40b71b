// Listing the history gallery of 10,000 and 100,000 covers through the store, with no filter and
// with a Chinese search, alone and with its JSON text, against the sqlite3 command-line tool
// printing the same rows as JSON from the same file: the whole table (what the listing reads),
// and the rows the search keeps.
#include "support/temp_dir.h"
#include "workspace/row_cursor.h"
#include "workspace/workspace_store.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <memory>
#include <stdexcept>

namespace {

using namespace lumacrest;

// The seeding loop indexes this with i % 4, kTitles with i % 8 and kProjects with i % 5, so
// shortening a list means changing its modulus too.
constexpr const char* kRatios[] = {"3:4", "9:16", "16:9", "4:3"};
// One in eight titles holds the searched word.
constexpr const char* kTitles[] = {"三分钟看懂爆款封面", "iPhone 16 Pro 深度评测", "周末 Vlog：城市漫游",
                                   "READING LIST 2025",  "厨房小白的第一道菜",     "ΟΔΟΣ 旅行日记",
                                   "开箱：新款耳机",     "如何做出高点击率的标题"};
constexpr const char* kProjects[] = {"默认爆款封面画布", "数码评测", "生活方式", "Weekly 合集", "旅行"};
// Only the first of the eight titles contains it and no project name does, so a search keeps 1,250
// of 10,000 covers. The text is also pasted into a shell command inside a quoted SQL literal, so
// it must hold no quotes, backslashes, backticks or dollar signs.
constexpr const char* kSearch = "看懂爆款";

void must(const Result<void>& done) {
    if (!done) throw std::runtime_error(done.error().to_string());
}

// Seeds one database with the given number of covers and builds the two shell commands that read
// the same file. Any failure while seeding throws out of the constructor, so a half-filled gallery
// is never measured.
struct Gallery {
    explicit Gallery(int covers) {
        auto opened = WorkspaceStore::open(dir.path() / "data");
        if (!opened) throw std::runtime_error(opened.error().to_string());
        store = *opened;
        {
            auto guard = store->lock_conn();
            if (!guard) throw std::runtime_error(guard.error().to_string());
            const auto& conn = guard->conn();
            // One transaction around the whole loop; without it SQLite would commit each insert on
            // its own.
            auto tx = db::Transaction::begin(conn, db::TxMode::Deferred);
            auto insert = db::Statement::prepare(
                conn,
                "INSERT INTO history_covers (id, project_id_snapshot, project_name_snapshot, workflow_id, "
                "aspect_ratio, quality_tier, title_snapshot, local_file_path, export_warning, created_at) "
                "VALUES (?1, ?2, ?3, 'viral_cover_recreate_v1', ?4, '2K', ?5, ?6, ?7, ?8)");
            if (!tx || !insert) throw std::runtime_error("prepare failed");
            for (int i = 0; i < covers; ++i) {
                const std::string n = std::to_string(i);
                const int project = i % 5;
                // SQLite refuses new bindings on a statement that has been stepped and not reset,
                // so this has to come before bind_all on each pass.
                must(insert->reset());
                // For example, i = 8 gives hist_8 in proj_3 with ratio 3:4, the first title, no
                // warning and a creation time of 1,700,000,008. Times rise with i, so newest first
                // means highest number first.
                insert->bind_all("hist_" + n, "proj_" + std::to_string(project), kProjects[project], kRatios[i % 4],
                                 "第" + n + "期 " + kTitles[i % 8], "/data/covers/hist_" + n + ".png",
                                 i % 50 == 0 ? std::optional<std::string>("自动导出失败：磁盘已满") : std::nullopt,
                                 std::int64_t{1'700'000'000} + i);
                auto ran = insert->run();
                if (!ran) throw std::runtime_error(ran.error().to_string());
            }
            // The command-line tool is a separate process and sees only committed rows.
            must(tx->commit());
        }
        const std::string db = (dir.path() / "data" / std::string(kDatabaseFileName)).string();
        // Taking the column list from HistoryCover keeps the tool printing the same fields as the
        // record, even when it gains one.
        const std::string select = "SELECT " + select_columns<HistoryCover>() + " FROM history_covers";
        whole_table_command = "sqlite3 -json '" + db + "' \"" + select + " ORDER BY created_at DESC\"";
        searched_command = "sqlite3 -json '" + db + "' \"" + select +
                           " WHERE instr(title_snapshot || ' ' || project_name_snapshot, '" + kSearch +
                           "') > 0 ORDER BY created_at DESC\"";
    }

    // Declared before the store so that it is destroyed after it: members go in reverse order.
    test::TempDir dir;
    std::shared_ptr<WorkspaceStore> store;
    std::string whole_table_command;
    std::string searched_command;
};

// Builds a gallery on first request for a size and keeps it until exit, so the benchmarks of one
// size share the same rows. Callers fetch it before their timed loop, which keeps seeding out of
// the results.
Gallery& gallery(int covers) {
    static std::map<int, std::unique_ptr<Gallery>> made;
    auto& slot = made[covers];
    if (!slot) slot = std::make_unique<Gallery>(covers);
    return *slot;
}

std::optional<std::string_view> search_of(bool search) {
    return search ? std::optional<std::string_view>(kSearch) : std::nullopt;
}

void list_covers(benchmark::State& state, bool search, bool as_json) {
    auto& g = gallery(static_cast<int>(state.range(0)));
    std::size_t rows = 0;
    std::size_t bytes = 0;
    for (auto _ : state) {
        auto covers = g.store->list_history_covers(std::nullopt, std::nullopt, search_of(search));
        if (!covers) {
            state.SkipWithError(covers.error().to_string().c_str());
            return;
        }
        rows = covers->size();
        if (as_json) {
            // Runs inside the timed loop, so the JSON variants measure listing plus serialising.
            const std::string text = to_json_text(*covers);
            bytes = text.size();
            benchmark::DoNotOptimize(text);
        }
        benchmark::DoNotOptimize(covers);
    }
    state.counters["rows"] = static_cast<double>(rows);
    if (as_json) state.counters["bytes"] = static_cast<double>(bytes);
}

void BM_ListHistory(benchmark::State& state) { list_covers(state, false, false); }
void BM_ListHistoryAsJson(benchmark::State& state) { list_covers(state, false, true); }
void BM_ListHistorySearch(benchmark::State& state) { list_covers(state, true, false); }
void BM_ListHistorySearchAsJson(benchmark::State& state) { list_covers(state, true, true); }

// The tool's own start, query and JSON printing, read to the end through a pipe.
void run_cli(benchmark::State& state, const std::string& command) {
    std::size_t bytes = 0;
    std::size_t rows = 0;
    std::vector<char> buffer(1 << 16);
    for (auto _ : state) {
        FILE* pipe = popen(command.c_str(), "r");
        if (!pipe) {
            state.SkipWithError("cannot start sqlite3");
            return;
        }
        // Cleared on each pass so the counters describe one run of the tool, not the sum of all
        // iterations.
        bytes = rows = 0;
        while (const std::size_t n = std::fread(buffer.data(), 1, buffer.size(), pipe)) {
            bytes += n;
            // One object a line.
            for (std::size_t i = 0; i < n; ++i) rows += buffer[i] == '\n';
        }
        // popen starts a shell, so a missing sqlite3 shows up here as a non-zero exit status and
        // not as a null pipe.
        if (pclose(pipe) != 0) {
            state.SkipWithError("sqlite3 failed");
            return;
        }
    }
    state.counters["rows"] = static_cast<double>(rows);
    state.counters["bytes"] = static_cast<double>(bytes);
}

void BM_SqliteCliJson(benchmark::State& state) {
    run_cli(state, gallery(static_cast<int>(state.range(0))).whole_table_command);
}
void BM_SqliteCliJsonSearch(benchmark::State& state) {
    run_cli(state, gallery(static_cast<int>(state.range(0))).searched_command);
}

// Wall-clock time is needed because the tool works in a child process, whose CPU time is not
// counted as this process's own.
#define GALLERY_SIZES Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond)->UseRealTime()
BENCHMARK(BM_ListHistory)->GALLERY_SIZES;
BENCHMARK(BM_ListHistoryAsJson)->GALLERY_SIZES;
BENCHMARK(BM_SqliteCliJson)->GALLERY_SIZES;
BENCHMARK(BM_ListHistorySearch)->GALLERY_SIZES;
BENCHMARK(BM_ListHistorySearchAsJson)->GALLERY_SIZES;
BENCHMARK(BM_SqliteCliJsonSearch)->GALLERY_SIZES;

}  // namespace

BENCHMARK_MAIN();
