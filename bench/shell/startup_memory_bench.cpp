// From asking for a start to the page's first answers, and the memory of the idle window: the
// studio against the bare web view showing the same page build (which, without the studio's page
// interface, runs in its browser preview mode). Memory is summed over each host's processes, its
// web and network processes included; the figures are the medians of a few fresh starts.

#include "shell_bench.h"

#include <cstdio>
#include <thread>

namespace lumacrest::bench {
namespace {

constexpr int kStarts = 3;
constexpr auto kIdle = std::chrono::seconds(3);

constexpr std::string_view kLoadedAt = R"js(
const navigation = performance.getEntriesByType('navigation')[0];
return performance.timeOrigin + navigation.loadEventEnd;
)js";

constexpr std::string_view kBootstrapRepliedAt = R"js(
await window.__LUMACREST_SHELL__.invoke('bootstrap_studio', {});
return Date.now();
)js";

struct Start {
    double loaded_ms = 0;
    double bootstrap_ms = 0;
    TreeMemory memory;
};

Start start_once(Host host) {
    OpenHost open = open_host(host);
    Start start;
    if (host == Host::Studio)
        start.bootstrap_ms = in_page(open, kBootstrapRepliedAt).get<double>() - open.requested_at_ms;
    start.loaded_ms = in_page(open, kLoadedAt).get<double>() - open.requested_at_ms;
    std::this_thread::sleep_for(kIdle);
    start.memory = host_memory(open);
    return start;
}

struct Medians {
    double loaded_ms;
    double bootstrap_ms;
    double rss_mib;
    double pss_mib;
    int processes;
};

Medians medians_of(Host host) {
    std::vector<double> loaded, bootstrap, rss, pss;
    int processes = 0;
    for (int i = 0; i < kStarts; ++i) {
        const Start start = start_once(host);
        loaded.push_back(start.loaded_ms);
        bootstrap.push_back(start.bootstrap_ms);
        rss.push_back(start.memory.rss_mib);
        pss.push_back(start.memory.pss_mib);
        processes = start.memory.processes;
    }
    return {percentile(loaded, 0.5), percentile(bootstrap, 0.5), percentile(rss, 0.5), percentile(pss, 0.5), processes};
}

}  // namespace
}  // namespace lumacrest::bench

int main() {
    using namespace lumacrest::bench;
    lumacrest::test::adopt_orphaned_descendants();
    const Medians studio = medians_of(Host::Studio);
    const Medians bare = medians_of(Host::BareWebView);
    std::printf("\nmedians of %d fresh starts each, memory after %lld s idle\n", kStarts,
                static_cast<long long>(kIdle.count()));
    print_header("start to page", {"loaded ms", "bootstrap ms"});
    print_row("studio", {studio.loaded_ms, studio.bootstrap_ms}, 0);
    print_row("bare web view", {bare.loaded_ms, 0}, 0);
    print_header("idle memory", {"RSS MiB", "PSS MiB", "processes"});
    print_row("studio", {studio.rss_mib, studio.pss_mib, static_cast<double>(studio.processes)});
    print_row("bare web view", {bare.rss_mib, bare.pss_mib, static_cast<double>(bare.processes)});
    print_goal("studio / bare, PSS", studio.pss_mib / bare.pss_mib, 1.2);
    print_goal("studio / bare, RSS", studio.rss_mib / bare.rss_mib, 1.2);
    return 0;
}
