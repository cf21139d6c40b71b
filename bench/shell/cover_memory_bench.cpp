// The memory of the studio's web process with a canvas of 300 finished result cards whose covers
// are stored at 2048 x 2730, half JPEG and half PNG: every card fitted into the view until each
// cover has loaded, then the view moved across the whole canvas at 100 % so that every card was
// shown at that zoom, then everything fitted again. Beside it, in the same run, the same canvas with
// covers of 24 x 32 pixels: the page's own floor. The web process's resident and proportional set
// sizes are printed for each stage beside the goal of 1 GiB, with the highest resident size sampled
// while the stage ran; decoding every cover at its full size would take about 6.5 GiB. The machine
// is shared: a web process that passes the ceiling (or leaves too little memory free) is ended,
// and the run fails.

#include "shell_bench.h"

#include "support/image_fixtures.h"
#include "util/ids.h"
#include "workspace/data_root_layout.h"
#include "workspace/database.h"
#include "workspace/workspace_store.h"

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <thread>

namespace lumacrest::bench {
namespace {

constexpr int kCovers = 300;
constexpr int kColumns = 20;

struct CoverSize {
    std::uint32_t width;
    std::uint32_t height;
};
// The covers as the service stores them, and covers of almost no pixels on the same canvas: the
// web process's own floor, which no way of serving covers can go below.
constexpr CoverSize kStoredCovers{2048, 2730};
constexpr CoverSize kTinyCovers{24, 32};
constexpr double kFirstCardX = 600;
constexpr double kFirstCardY = 80;
constexpr double kColumnStep = 312;
constexpr double kRowStep = 560;
constexpr int kEncoders = 4;
constexpr double kGoalMib = 1024;
constexpr auto kIdle = std::chrono::seconds(5);
constexpr auto kLoadTimeout = std::chrono::seconds(240);
// One step of the sweep loads a few covers.
constexpr double kStepTimeoutMs = 30000;
constexpr double kCeilingMib = 8192;
constexpr double kLeastAvailableMib = 4096;
constexpr auto kSampleEvery = std::chrono::milliseconds(200);

// A picture of its own for each cover: gradients shifted by the index and a coarse checker.
void fill_cover_row(CoverSize size, int index, std::uint32_t y, std::span<std::uint8_t> row, int channels) {
    for (std::uint32_t x = 0; x < size.width; ++x) {
        std::uint8_t* pixel = row.data() + std::size_t{x} * static_cast<std::size_t>(channels);
        pixel[0] = static_cast<std::uint8_t>(x * 255 / size.width + static_cast<unsigned>(index) * 47);
        pixel[1] = static_cast<std::uint8_t>(y * 255 / size.height + static_cast<unsigned>(index) * 13);
        pixel[2] = static_cast<std::uint8_t>(((x / 64) ^ (y / 64)) * 16 + static_cast<unsigned>(index) * 7);
    }
}

// Even covers are JPEG, odd ones PNG, as the service delivers either.
test::Bytes encode_cover(CoverSize size, int index) {
    const auto fill = [size, index](std::uint32_t y, std::span<std::uint8_t> row) {
        fill_cover_row(size, index, y, row, 3);
    };
    if (index % 2 == 0) return test::encode_jpeg({size.width, size.height, test::JpegColor::Rgb, 92, false}, fill);
    return test::encode_png({size.width, size.height, PNG_COLOR_TYPE_RGB, 8, 3, false, 3}, nullptr, fill);
}

// The covers written under the covers folder with the engine's names, by a few threads at once.
std::vector<std::filesystem::path> write_covers(const std::filesystem::path& folder, CoverSize size) {
    std::vector<std::filesystem::path> paths(kCovers);
    for (int i = 0; i < kCovers; ++i)
        paths[static_cast<std::size_t>(i)] = folder / ("cover_" + new_id("") + (i % 2 == 0 ? ".jpg" : ".png"));
    std::vector<std::jthread> encoders;
    for (int e = 0; e < kEncoders; ++e) {
        encoders.emplace_back([&paths, e, size] {
            for (int i = e; i < kCovers; i += kEncoders) {
                const auto bytes = encode_cover(size, i);
                std::ofstream(paths[static_cast<std::size_t>(i)], std::ios::binary)
                    .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
            }
        });
    }
    return paths;
}

template <typename... Values>
void insert_row(const db::Connection& conn, std::string_view sql, const Values&... values) {
    auto statement = db::Statement::prepare(conn, std::string(sql));
    if (!statement) fail(statement.error().to_string());
    statement->bind_all(values...);
    if (auto ran = statement->run(); !ran) fail(ran.error().to_string());
}

// One generator card with one batch of 300 succeeded result cards in the first project, in rows
// of 20. The store is closed again before the studio opens the data root.
void seed_canvas(const std::filesystem::path& data_root, CoverSize size) {
    auto opened = WorkspaceStore::open(data_root);
    if (!opened) fail(opened.error().to_string());
    const std::shared_ptr<WorkspaceStore> store = *opened;
    const auto projects = store->list_projects();
    if (!projects || projects->empty()) fail("the new data root has no project");
    const std::string project = projects->front().id;
    const auto covers = write_covers(store->managed_dir(kCoversFolder), size);

    auto guard = store->lock_conn();
    if (!guard) fail(guard.error().to_string());
    const auto& conn = guard->conn();
    auto tx = db::Transaction::begin(conn, db::TxMode::Immediate);
    if (!tx) fail(tx.error().to_string());
    const std::int64_t at = 1'700'000'000;
    GeneratorCardParams params;
    params.main_title = "三分钟看懂爆款封面";
    params.aspect_ratios = {"3:4"};
    const std::string params_text = to_json_text(params);
    insert_row(conn,
               "INSERT INTO generator_cards (id, project_id, workflow_id, source_result_card_id, pos_x, pos_y, "
               "params_json, created_at, updated_at) VALUES ('gen_bench', ?1, 'viral_cover_recreate_v1', NULL, 80, 80, "
               "?2, ?3, ?3)",
               project, params_text, at);
    insert_row(conn,
               "INSERT INTO generation_batches (id, project_id, generator_card_id, workflow_id, requires_persona, "
               "batch_index, quality_tier, bound_model, resolution, prompt_snapshot, params_snapshot_json, "
               "created_at) VALUES ('batch_bench', ?1, 'gen_bench', 'viral_cover_recreate_v1', 1, 1, '2K', "
               "'gpt-image-2-6/sunburst-image-to-image', '2K', 'prompt', ?2, ?3)",
               project, params_text, at);
    for (int i = 0; i < kCovers; ++i) {
        const std::string n = std::to_string(i);
        insert_row(conn,
                   "INSERT INTO result_cards (id, job_id, project_id, batch_id, generator_card_id, aspect_ratio, "
                   "title_snapshot, pos_x, pos_y, status, task_id, history_cover_id, local_file_path, created_at, "
                   "updated_at) VALUES (?1, ?2, ?3, 'batch_bench', 'gen_bench', '3:4', '三分钟看懂爆款封面', ?4, ?5, "
                   "'succeeded', ?6, ?7, ?8, ?9, ?9)",
                   "res_" + n, "job_" + n, project, kFirstCardX + kColumnStep * (i % kColumns),
                   kFirstCardY + kRowStep * (i / kColumns), "task_" + n, "hist_" + n,
                   covers[static_cast<std::size_t>(i)].string(), at + i);
    }
    if (auto committed = tx->commit(); !committed) fail(committed.error().to_string());
}

constexpr std::string_view kPageHelpers = R"js(
if (window.__covers) return true;
const pane = () => document.querySelector('.react-flow__pane');
const view = () => {
  const matrix = new DOMMatrix(getComputedStyle(document.querySelector('.react-flow__viewport')).transform);
  return {x: matrix.e, y: matrix.f, zoom: matrix.a};
};
const covers = () => [...document.querySelectorAll('.pop-card-result img[alt^="封面 "]')];
const loaded = (image) => image.complete && image.naturalWidth > 0;
const inView = (image) => {
  const box = pane().getBoundingClientRect();
  const own = image.getBoundingClientRect();
  return own.right > box.left && own.left < box.right && own.bottom > box.top && own.top < box.bottom;
};
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
// The canvas and its dock appear once the studio's first answers are in.
const click = async (label) => {
  let button = null;
  for (const until = performance.now() + 30000; !button && performance.now() < until; await sleep(50))
    button = document.querySelector(`button[aria-label="${label}"]`);
  if (!button) throw new Error(`no button ${label}`);
  button.click();
  await sleep(400);
};
// Waits until `count` covers, or every cover in view when none is given, have loaded.
const waitLoaded = async (count, timeout) => {
  const started = performance.now();
  for (;;) {
    const all = covers();
    const wanted = count ? all : all.filter(inView);
    const done = wanted.filter(loaded);
    // A view with no card in it is done; the count of cards shown tells whether any was missed.
    const enough = count ? all.length >= count : true;
    if (enough && done.length === wanted.length) {
      return {ms: performance.now() - started, covers: wanted.length, natural: done.length ? done[0].naturalWidth : 0, ids: done.map(
        (image) => image.closest('.react-flow__node').dataset.id)};
    }
    if (performance.now() - started > timeout) return {timedOut: true, covers: wanted.length, loaded: done.length};
    await sleep(50);
  }
};
// A drag of the bare canvas by (dx, dy), as the pointer makes it.
const drag = async (dx, dy) => {
  const box = pane().getBoundingClientRect();
  const x = box.left + box.width / 2, y = box.top + box.height / 2;
  const event = (type, at, buttons) => new MouseEvent(type, {bubbles: true, cancelable: true, view: window,
    clientX: at[0], clientY: at[1], button: 0, buttons});
  pane().dispatchEvent(event('mousedown', [x, y], 1));
  for (let step = 1; step <= 4; step++) {
    window.dispatchEvent(event('mousemove', [x + dx * step / 4, y + dy * step / 4], 1));
    await sleep(16);
  }
  window.dispatchEvent(event('mouseup', [x + dx, y + dy], 0));
  await sleep(100);
};
window.__covers = {pane, view, click, waitLoaded, drag, shown: new Set()};
return true;
)js";

constexpr std::string_view kFitAll = R"js(
const [count, timeout] = args;
await window.__covers.click('居中适配查看全部卡片');
const result = await window.__covers.waitLoaded(count, timeout);
return {...result, ids: undefined, zoom: window.__covers.view().zoom};
)js";

// Wheel turns over the middle of the canvas until the zoom is 100 %, as a hand would make it.
constexpr std::string_view kActualSize = R"js(
const c = window.__covers;
const box = c.pane().getBoundingClientRect();
for (let turn = 0; turn < 20 && Math.abs(c.view().zoom - 1) > 0.001; turn++) {
  const steps = Math.log2(1 / c.view().zoom) / 0.002;
  c.pane().dispatchEvent(new WheelEvent('wheel', {bubbles: true, cancelable: true, view: window, deltaMode: 0,
    deltaY: -Math.max(-500, Math.min(500, steps)), clientX: box.left + box.width / 2, clientY: box.top + box.height / 2}));
  await new Promise((resolve) => setTimeout(resolve, 200));
}
return {width: box.width, height: box.height, zoom: c.view().zoom};
)js";

// Moves the view so that the canvas point is in the middle of the canvas, then waits for the covers
// in view; answers how many cards have been shown loaded at this zoom so far.
constexpr std::string_view kShowAt = R"js(
const [x, y, timeout] = args;
const c = window.__covers;
const box = c.pane().getBoundingClientRect();
const before = c.view();
await c.drag(box.width / 2 - x * before.zoom - before.x, box.height / 2 - y * before.zoom - before.y);
const result = await c.waitLoaded(0, timeout);
if (result.timedOut) return {...result, before, after: c.view(), box: [box.width, box.height], at: [x, y]};
result.ids.forEach((id) => c.shown.add(id));
return {ms: result.ms, covers: result.covers, natural: result.natural, shown: c.shown.size, zoom: c.view().zoom};
)js";

double available_mib() {
    std::ifstream in("/proc/meminfo");
    for (std::string line; std::getline(in, line);)
        if (line.starts_with("MemAvailable:")) return std::stod(line.substr(13)) / 1024;
    return 0;
}

// The web process's highest resident size while a stage runs, sampled by a thread of its own,
// which ends the web process when it passes the ceiling.
class MemoryWatch {
public:
    explicit MemoryWatch(const OpenHost& open) : m_open(open), m_thread([this](std::stop_token stop) { run(stop); }) {}

    // Named in the message when the ceiling is passed.
    void enter(const char* stage) { m_stage = stage; }

    // The highest sample since the last call.
    TreeMemory take_peak() {
        std::lock_guard lock(m_mutex);
        return std::exchange(m_peak, TreeMemory{});
    }

private:
    void run(std::stop_token stop) {
        while (!stop.stop_requested()) {
            const TreeMemory now = web_process_memory(m_open);
            {
                std::lock_guard lock(m_mutex);
                if (now.rss_mib > m_peak.rss_mib) m_peak = now;
            }
            const double available = available_mib();
            if (now.rss_mib > kCeilingMib || available < kLeastAvailableMib) {
                std::printf("%s: web process at %.0f MiB RSS with %.0f MiB left free: past the ceiling of %.0f MiB "
                            "(or %.0f MiB free), ended\n",
                            m_stage.load(), now.rss_mib, available, kCeilingMib, kLeastAvailableMib);
                std::fflush(stdout);
                for (const pid_t pid : test::process_tree(m_open.driver->pid())) {
                    std::ifstream comm("/proc/" + std::to_string(pid) + "/comm");
                    std::string name;
                    std::getline(comm, name);
                    if (name.starts_with("WebKitWebProces")) ::kill(pid, SIGKILL);
                }
                return;
            }
            std::this_thread::sleep_for(kSampleEvery);
        }
    }

    const OpenHost& m_open;
    std::atomic<const char*> m_stage = "start";
    std::mutex m_mutex;
    TreeMemory m_peak;
    std::jthread m_thread;
};

PageJson checked(PageJson result, std::string_view stage) {
    if (!result.is_object() || result.contains("timedOut")) fail(std::string(stage) + ": " + result.dump());
    return result;
}

void print_stage(std::string_view stage, const TreeMemory& idle, const TreeMemory& peak, double load_ms) {
    print_row(stage, {idle.rss_mib, idle.pss_mib, std::max(idle.rss_mib, peak.rss_mib), load_ms});
}

void print_memory_goal(std::string_view what, double mib) {
    std::printf("%-28s%16.1f   goal at most %.0f MiB: %s\n", std::string(what).c_str(), mib, kGoalMib,
                mib <= kGoalMib ? "met" : "NOT MET");
    std::fflush(stdout);
}

struct StageFigures {
    std::string label;
    TreeMemory idle;
    TreeMemory peak;
    double load_ms = 0;
};

struct CanvasRun {
    std::vector<StageFigures> stages;
    double fit_zoom = 0;
    int natural_fitted = 0;
    int natural_at_100 = 0;
    int steps = 0;
    double highest_rss = 0;
};

// One studio on a canvas of covers of the size: fitted, swept at 100 %, fitted again.
CanvasRun run_canvas(CoverSize size) {
    auto world = std::make_unique<test::StudioEnvironment>();
    const double seeding_started = wall_clock_ms();
    seed_canvas(world->data_root(), size);
    std::printf("seeded %d covers of %u x %u in %.1f s\n", kCovers, size.width, size.height,
                (wall_clock_ms() - seeding_started) / 1000);
    std::fflush(stdout);

    OpenHost open = open_host(Host::Studio, std::move(world));
    in_page(open, kPageHelpers);
    MemoryWatch watch(open);
    const auto timeout_ms = std::chrono::duration<double, std::milli>(kLoadTimeout).count();
    const auto script_timeout = kLoadTimeout + std::chrono::seconds(30);
    CanvasRun run;
    const auto stage_done = [&](std::string label, double load_ms) {
        std::this_thread::sleep_for(kIdle);
        StageFigures stage{std::move(label), web_process_memory(open), watch.take_peak(), load_ms};
        run.highest_rss = std::max({run.highest_rss, stage.idle.rss_mib, stage.peak.rss_mib});
        std::printf("  %u x %u covers, %s: %.1f MiB RSS idle, %.1f MiB at most\n", size.width, size.height,
                    stage.label.c_str(), stage.idle.rss_mib, std::max(stage.idle.rss_mib, stage.peak.rss_mib));
        std::fflush(stdout);
        run.stages.push_back(std::move(stage));
    };

    watch.enter("fitting all");
    const PageJson fitted =
        checked(in_page(open, kFitAll, PageJson::array({kCovers, timeout_ms}), script_timeout), "fit all");
    run.fit_zoom = fitted["zoom"].get<double>();
    run.natural_fitted = fitted["natural"].get<int>();
    stage_done("all fitted", fitted["ms"].get<double>());

    watch.enter("sweeping at 100 %");
    const PageJson actual = checked(in_page(open, kActualSize), "100 %");
    const double across = actual["width"].get<double>() * 0.9;
    const double down = actual["height"].get<double>() * 0.9;
    const double right = kFirstCardX + kColumnStep * kColumns;
    const double bottom = kFirstCardY + kRowStep * ((kCovers + kColumns - 1) / kColumns);
    int shown = 0;
    double slowest_step_ms = 0;
    bool leftwards = false;
    for (double y = kFirstCardY + down / 2; y - down / 2 < bottom; y += down, leftwards = !leftwards) {
        std::vector<double> xs;
        for (double x = kFirstCardX + across / 2; x - across / 2 < right; x += across) xs.push_back(x);
        if (leftwards) std::ranges::reverse(xs);
        for (const double x : xs) {
            const PageJson step =
                checked(in_page(open, kShowAt, PageJson::array({x, y, kStepTimeoutMs}), script_timeout), "sweep");
            shown = step["shown"].get<int>();
            run.natural_at_100 = std::max(run.natural_at_100, step["natural"].get<int>());
            slowest_step_ms = std::max(slowest_step_ms, step["ms"].get<double>());
            ++run.steps;
        }
    }
    if (shown < kCovers) fail("the sweep showed " + std::to_string(shown) + " of the cards at 100 %");
    stage_done("swept at 100 %, slowest", slowest_step_ms);

    watch.enter("fitting all again");
    const PageJson refitted =
        checked(in_page(open, kFitAll, PageJson::array({kCovers, timeout_ms}), script_timeout), "fit again");
    stage_done("all fitted again", refitted["ms"].get<double>());
    return run;
}

void print_run(CoverSize size, const CanvasRun& run) {
    std::printf("\n%u x %u covers: fit-all zoom %.3f, covers loaded %d px wide there and %d px wide at 100 %%; "
                "sweep of %d steps\n",
                size.width, size.height, run.fit_zoom, run.natural_fitted, run.natural_at_100, run.steps);
    print_header("web process memory", {"idle RSS MiB", "idle PSS MiB", "peak RSS MiB", "loaded ms"});
    for (const auto& stage : run.stages) print_stage(stage.label, stage.idle, stage.peak, stage.load_ms);
}

}  // namespace
}  // namespace lumacrest::bench

int main() {
    using namespace lumacrest::bench;
    lumacrest::test::adopt_orphaned_descendants();
    const CanvasRun tiny = run_canvas(kTinyCovers);
    const CanvasRun stored = run_canvas(kStoredCovers);
    print_run(kTinyCovers, tiny);
    print_run(kStoredCovers, stored);
    std::printf("\n");
    print_memory_goal("highest RSS, tiny covers", tiny.highest_rss);
    print_memory_goal("highest RSS, stored covers", stored.highest_rss);
    // The floor itself moves by hundreds of megabytes from run to run on a software-rendered display,
    // so the stages are compared row by row rather than by their highest figure alone.
    for (std::size_t i = 0; i < std::min(tiny.stages.size(), stored.stages.size()); ++i)
        std::printf("%-28s%16.1f   idle RSS over the tiny covers', MiB\n", stored.stages[i].label.c_str(),
                    stored.stages[i].idle.rss_mib - tiny.stages[i].idle.rss_mib);
    return 0;
}
