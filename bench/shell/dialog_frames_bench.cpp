// Frame times of the real window while a dialog opens and closes over a canvas of 300 cards, all
// fitted into view, as the machine renders it (software, no GPU). The settings dialog is opened
// with its header button and closed with its close button, again and again; the page records
// every requestAnimationFrame in the while. The dialog's backdrop blurs what lies under it; the
// same cycles run again with that blur switched off by an injected style, and both run first over
// the canvas of the starter card alone, in the same run, so the rows differ by the blur or by the
// cards. Putting in the style restyles the whole page, so each set of cycles begins with one that
// is not counted. WebKit paints with Skia on the GPU by default, which here is Mesa's software
// rasteriser; WEBKIT_SKIA_ENABLE_CPU_RENDERING=1 in the environment makes it paint on the CPU.

#include "shell_bench.h"

#include <cstdio>
#include <thread>

namespace lumacrest::bench {
namespace {

constexpr int kCards = 300;
constexpr int kColumns = 25;
constexpr int kCycles = 3;
// How long each phase is watched, at least: the frames before a click, after the dialog opened
// and after it closed.
constexpr int kPhaseMs = 700;
constexpr int kPhaseFrames = 3;
// A frame over 300 cards can take many seconds on a busy machine.
constexpr auto kCycleTimeout = std::chrono::minutes(12);

// Generator cards like the starter card, on a grid, until the project holds `count`.
constexpr std::string_view kSeedCards = R"js(
const [count, columns] = args;
const shell = window.__LUMACREST_SHELL__;
const project = (await shell.invoke('bootstrap_studio', {})).activeProject;
const starter = project.generatorCards[0];
for (let n = project.generatorCards.length; n < count; n++) {
  await shell.invoke('create_generator_card', {
    projectId: project.project.id,
    workflowId: starter.workflowId,
    posX: (n % columns) * 460,
    posY: Math.floor(n / columns) * 900,
    initialParams: {...starter.params, mainTitle: '第 ' + (n + 1) + ' 张卡片'},
  });
}
return (await shell.invoke('bootstrap_studio', {})).activeProject.generatorCards.length;
)js";

constexpr std::string_view kReload = R"js(
window.__benchOldPage = true;
setTimeout(() => location.reload(), 0);
return true;
)js";

constexpr std::string_view kFreshPage = R"js(
return !window.__benchOldPage && document.readyState === 'complete';
)js";

// Presses the dock's fit button until every card is drawn and the view has stood still.
constexpr std::string_view kFitAll = R"js(
const [count] = args;
const pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const drawn = () => document.querySelectorAll('.react-flow__node').length;
const view = () => document.querySelector('.react-flow__viewport')?.style.transform ?? '';
const end = Date.now() + 120000;
for (;;) {
  const fit = document.querySelector('[aria-label="居中适配查看全部卡片"]');
  if (fit) fit.click();
  await pause(1000);
  const before = view();
  await pause(300);
  if (drawn() === count && view() === before) return {drawn: drawn(), view: before};
  if (Date.now() > end) throw new Error('only ' + drawn() + ' of ' + count + ' cards drawn');
}
)js";

// One cycle: frames before the click, the settings dialog opened, frames, closed, frames. With
// `unblurred`, a style turns the dialog backdrop's blur off for the cycle.
constexpr std::string_view kCycle = R"js(
const [unblurred, phaseMs, phaseFrames] = args;
const pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const until = async (probe, what) => {
  const end = Date.now() + 240000;
  while (!probe()) {
    if (Date.now() > end) throw new Error('timed out waiting for ' + what);
    await new Promise((resolve) => requestAnimationFrame(resolve));
  }
};
let style = document.getElementById('bench-no-blur');
if (unblurred && !style) {
  style = document.createElement('style');
  style.id = 'bench-no-blur';
  style.textContent = '[role="dialog"] { backdrop-filter: none !important; -webkit-backdrop-filter: none !important; }';
  document.head.append(style);
}
if (!unblurred && style) style.remove();
const dialog = () => document.querySelector('[role="dialog"]');
const stamps = [];
let watching = true;
const tick = (time) => { stamps.push(time); if (watching) requestAnimationFrame(tick); };
requestAnimationFrame(tick);
// A phase lasts its time and its frames, whichever is longer: frames over 300 cards can be slow.
const watch = async () => {
  const first = stamps.length;
  await pause(phaseMs);
  await until(() => stamps.length - first >= phaseFrames, phaseFrames + ' frames');
};
await watch();
const openedAt = performance.now();
document.querySelector('header [aria-label="设置"]').click();
await until(dialog, 'the settings dialog');
const shownAt = performance.now();
const blur = getComputedStyle(dialog()).backdropFilter || getComputedStyle(dialog()).webkitBackdropFilter || '';
await watch();
const closedAt = performance.now();
document.querySelector('[aria-label="关闭设置窗口"]').click();
await until(() => !dialog(), 'the dialog to close');
const goneAt = performance.now();
await watch();
watching = false;
return {stamps, openedAt, shownAt, closedAt, goneAt, blur};
)js";

struct Phases {
    std::vector<double> idle;
    std::vector<double> open;
    std::vector<double> close;
    // From the click to the first frame drawn after the dialog came or went.
    std::vector<double> to_open;
    std::vector<double> to_close;
    std::string backdrop;
};

double first_frame_after(const PageJson& stamps, double moment) {
    for (const auto& stamp : stamps)
        if (stamp.get<double>() > moment) return stamp.get<double>();
    return stamps.back().get<double>();
}

// Each frame's time is the gap to the frame before it, counted in the phase its end falls in.
void add_cycle(const PageJson& cycle, Phases& phases) {
    const auto& stamps = cycle["stamps"];
    const double opened = cycle["openedAt"].get<double>();
    const double closed = cycle["closedAt"].get<double>();
    for (std::size_t i = 1; i < stamps.size(); ++i) {
        const double at = stamps[i].get<double>();
        const double gap = at - stamps[i - 1].get<double>();
        (at <= opened ? phases.idle : at <= closed ? phases.open : phases.close).push_back(gap);
    }
    phases.to_open.push_back(first_frame_after(stamps, cycle["shownAt"].get<double>()) - opened);
    phases.to_close.push_back(first_frame_after(stamps, cycle["goneAt"].get<double>()) - closed);
    phases.backdrop = cycle["blur"].get<std::string>();
    // Each cycle as it ends, so that a slow run shows where its time goes.
    std::fprintf(stderr, "  open shown after %.0f ms, closed after %.0f ms\n", phases.to_open.back(),
                 phases.to_close.back());
}

Phases run_cycles(OpenHost& studio, bool unblurred, std::string_view what) {
    const auto cycle = [&] {
        return in_page(studio, kCycle, PageJson::array({unblurred, kPhaseMs, kPhaseFrames}), kCycleTimeout);
    };
    cycle();
    Phases phases;
    for (int i = 0; i < kCycles; ++i) {
        std::fprintf(stderr, "%s, cycle %d of %d\n", std::string(what).c_str(), i + 1, kCycles);
        add_cycle(cycle(), phases);
    }
    return phases;
}

void print_phase(std::string_view label, const std::vector<double>& frames) {
    std::size_t long_frames = 0;
    for (const double frame : frames) long_frames += frame > 34 ? 1 : 0;
    print_row(label, {percentile(frames, 0.5), percentile(frames, 0.95), percentile(frames, 1.0),
                      static_cast<double>(frames.size()), static_cast<double>(long_frames)});
}

void print_phases(std::string_view title, const Phases& phases) {
    print_header(std::string(title) + " (backdrop-filter: " + phases.backdrop + ")",
                 {"p50 ms", "p95 ms", "max ms", "frames", "over 34 ms"});
    print_phase("before opening", phases.idle);
    print_phase("opening and open", phases.open);
    print_phase("closing and closed", phases.close);
    print_phase("click to dialog drawn", phases.to_open);
    print_phase("click to dialog gone", phases.to_close);
}

void wait_for_fresh_page(OpenHost& open) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    for (;;) {
        const auto fresh = test::run_in_page(*open.driver, kFreshPage, PageJson::array(), std::chrono::seconds(10));
        if (fresh && *fresh == true) break;
        if (std::chrono::steady_clock::now() > deadline) fail("the page did not load again");
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    if (auto ready = test::wait_for_desktop_page(*open.driver, std::chrono::seconds(60)); !ready) fail(ready.error());
}

}  // namespace
}  // namespace lumacrest::bench

int main() {
    using namespace lumacrest::bench;
    lumacrest::test::adopt_orphaned_descendants();
    OpenHost studio = open_host(Host::Studio);
    in_page(studio, kFitAll, PageJson::array({1}), std::chrono::seconds(150));
    const Phases alone_blurred = run_cycles(studio, false, "starter card alone, blurred");
    const Phases alone_unblurred = run_cycles(studio, true, "starter card alone, blur off");

    const int seeded = in_page(studio, kSeedCards, PageJson::array({kCards, kColumns})).get<int>();
    if (seeded != kCards) fail("the project holds " + std::to_string(seeded) + " cards");
    in_page(studio, kReload);
    wait_for_fresh_page(studio);
    const double fit_started = wall_clock_ms();
    const PageJson fitted = in_page(studio, kFitAll, PageJson::array({kCards}), std::chrono::seconds(150));
    std::fprintf(stderr, "%d cards seeded and fitted into view in %.0f ms\n", seeded, wall_clock_ms() - fit_started);
    const Phases many_blurred = run_cycles(studio, false, "300 cards, blurred");
    const Phases many_unblurred = run_cycles(studio, true, "300 cards, blur off");

    std::printf("\n%d cards drawn (view %s); %d open-and-close cycles each after one not counted; each phase "
                "watched for %d ms and %d frames at least\n",
                fitted["drawn"].get<int>(), fitted["view"].get<std::string>().c_str(), kCycles, kPhaseMs,
                kPhaseFrames);
    print_phases("starter card alone, blurred", alone_blurred);
    print_phases("starter card alone, blur off", alone_unblurred);
    print_phases("300 cards, blurred", many_blurred);
    print_phases("300 cards, blur off", many_unblurred);
    return 0;
}
