// The update check's fetch of the release feed against a bare libcurl GET of the same address with
// the same TLS settings, both against the local fake HTTPS service in one run. Every call opens a
// new connection, as a check does. The figures are the wall time of one call and the calling
// thread's CPU time per call (the service runs in this process too, so process time would count
// it).

#include "support/bare_curl_get.h"
#include "support/fake_https_service.h"
#include "support/thread_cpu_time.h"
#include "updater/release_download.h"

#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <string>

namespace lumacrest::test {
namespace {

constexpr std::string_view kFeedUrl = "https://updates.kie.test/latest.json";

// A feed of the usual size: version, notes, date and one platform.
std::string feed_text() {
    return R"({"version":"0.2.0","notes":")" + std::string(600, 'n') +
           R"(","pub_date":"2026-01-05T08:00:00Z","platforms":{"linux-x86_64":{"url":"https://updates.kie.test/lumacrest-0.2.0.tar.gz","signature":")" +
           std::string(440, 's') + R"("}}})";
}

FakeHttpsService& service() {
    static FakeHttpsService* shared = [] {
        auto* s = new FakeHttpsService();
        s->on("GET", "/latest.json", FakeReply::json(200, feed_text()));
        return s;
    }();
    return *shared;
}

template <typename Call>
void run_calls(benchmark::State& state, Call call) {
    const double cpu_start = thread_cpu_seconds();
    for (auto _ : state)
        if (!call()) state.SkipWithError("a call failed");
    state.counters["cpu_us_per_call"] = (thread_cpu_seconds() - cpu_start) * 1e6 /
                                        static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
}

void BM_FetchReleaseFeed(benchmark::State& state) {
    const TransportOverrides transport = service().network_config().transport;
    const NetworkSettings direct{ProxyMode::Direct, ""};
    run_calls(state, [&] { return fetch_release_feed(kFeedUrl, direct, transport).has_value(); });
}

void BM_BareCurlGet(benchmark::State& state) {
    const TransportOverrides transport = service().network_config().transport;
    curl_global_init(CURL_GLOBAL_DEFAULT);
    run_calls(state, [&] { return bare_curl_get(std::string(kFeedUrl), transport); });
}

BENCHMARK(BM_FetchReleaseFeed)->Iterations(200)->Repetitions(3)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareCurlGet)->Iterations(200)->Repetitions(3)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace lumacrest::test

BENCHMARK_MAIN();
