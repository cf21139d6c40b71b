// A command's round trip from the page: the studio's channel (the page interface, the bridge,
// the command table) against a bare script message handler with reply that answers a fixed
// text, both called the same way from the same kind of page loop. The web view's clock is
// coarsened to 1 ms, so each figure is the mean call of a batch of calls in a row; p50 and p95
// are taken over the batches.

#include "shell_bench.h"

#include <cstdio>

namespace lumacrest::bench {
namespace {

constexpr int kWarmUpCalls = 500;
constexpr int kBatches = 200;
constexpr int kCallsPerBatch = 50;

// Both hosts get the command as {"cmd", "args"} text and answer an envelope text.
constexpr std::string_view kRoundTrips = R"js(
const [host, command, warmUp, batches, perBatch] = args;
const call = host === 'studio'
  ? () => window.__LUMACREST_SHELL__.invoke(command, {})
  : () => window.webkit.messageHandlers.bare
      .postMessage('{"cmd":' + JSON.stringify(command) + ',"args":' + JSON.stringify({}) + '}')
      .then((text) => JSON.parse(text).ok);
for (let i = 0; i < warmUp; i++) await call();
const perCall = [];
for (let b = 0; b < batches; b++) {
  const started = performance.now();
  for (let i = 0; i < perBatch; i++) await call();
  perCall.push((performance.now() - started) / perBatch);
}
return perCall;
)js";

struct Figures {
    double p50_us = 0;
    double p95_us = 0;
};

Figures round_trips(OpenHost& open, std::string_view command) {
    const PageJson per_call = in_page(open, kRoundTrips,
                                      PageJson::array({open.host == Host::Studio ? "studio" : "bare", command,
                                                       kWarmUpCalls, kBatches, kCallsPerBatch}));
    std::vector<double> micros;
    for (const auto& ms : per_call) micros.push_back(ms.get<double>() * 1000);
    return {percentile(micros, 0.50), percentile(micros, 0.95)};
}

}  // namespace
}  // namespace lumacrest::bench

int main() {
    using namespace lumacrest::bench;
    lumacrest::test::adopt_orphaned_descendants();
    Figures list_projects;
    Figures version;
    {
        OpenHost studio = open_host(Host::Studio);
        list_projects = round_trips(studio, "list_projects");
        version = round_trips(studio, "plugin:app|version");
    }
    Figures bare;
    {
        OpenHost view = open_host(Host::BareWebView);
        bare = round_trips(view, "list_projects");
    }
    std::printf("\n%d batches of %d calls after %d calls of warm-up\n", kBatches, kCallsPerBatch, kWarmUpCalls);
    print_header("command round trip from the page, per call", {"p50 us", "p95 us"});
    print_row("studio: list_projects", {list_projects.p50_us, list_projects.p95_us});
    print_row("studio: plugin:app|version", {version.p50_us, version.p95_us});
    print_row("bare handler with reply", {bare.p50_us, bare.p95_us});
    print_goal("list_projects / bare, p50", list_projects.p50_us / bare.p50_us, 1.5);
    print_goal("list_projects / bare, p95", list_projects.p95_us / bare.p95_us, 1.5);
    print_goal("app version / bare, p50", version.p50_us / bare.p50_us, 1.5);
    print_goal("app version / bare, p95", version.p95_us / bare.p95_us, 1.5);
    return 0;
}
