// The update check's fetch of the release feed against a bare libcurl GET of the same address with
// the same TLS settings, both against the local fake HTTPS service in one run. Every call opens a
// new connection, as a check does. The figures are the wall time of one call and the calling
// thread's CPU time per call (the service runs in this process too, so process time would count
// it).

#include "support/fake_https_service.h"
#include "updater/release_download.h"

#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <time.h>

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

double thread_cpu_seconds() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

size_t keep_body(char* data, size_t size, size_t count, void* sink) {
    static_cast<std::string*>(sink)->append(data, size * count);
    return size * count;
}

// One GET as plainly as libcurl does it, with the fetch's TLS and routing settings.
bool bare_curl_get(const TransportOverrides& transport) {
    CURL* handle = curl_easy_init();
    if (!handle) return false;
    std::string body;
    curl_slist* connect_to = nullptr;
    for (const auto& entry : transport.connect_to) connect_to = curl_slist_append(connect_to, entry.c_str());
    const std::string ca = transport.ca_file->string();
    const std::string url(kFeedUrl);
    curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(handle, CURLOPT_CONNECT_TO, connect_to);
    curl_easy_setopt(handle, CURLOPT_CAINFO, ca.c_str());
    curl_easy_setopt(handle, CURLOPT_CAPATH, nullptr);
    curl_easy_setopt(handle, CURLOPT_PROXY, "");
    curl_easy_setopt(handle, CURLOPT_USERAGENT, "Lumacrest-Desktop/0.1.2");
    curl_easy_setopt(handle, CURLOPT_TIMEOUT_MS, 30000L);
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, keep_body);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, &body);
    const CURLcode code = curl_easy_perform(handle);
    curl_slist_free_all(connect_to);
    curl_easy_cleanup(handle);
    return code == CURLE_OK && !body.empty();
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
    run_calls(state, [&] { return bare_curl_get(transport); });
}

BENCHMARK(BM_FetchReleaseFeed)->Iterations(200)->Repetitions(3)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareCurlGet)->Iterations(200)->Repetitions(3)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace lumacrest::test

BENCHMARK_MAIN();
