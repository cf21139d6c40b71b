// The cost of one task query through the gateway against a bare libcurl GET of the same address
// with the same TLS settings, both against the local fake HTTPS service in one run. Each case runs
// its callers on their own threads; the figures are the client threads' CPU time per call (the
// service runs in this process too, so process time would count it) and the 50th and 95th
// percentile of the wall time of one call.

#include "kie/http_kie_gateway.h"
#include "support/bare_curl_get.h"
#include "support/fake_https_service.h"
#include "support/thread_cpu_time.h"

#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace lumacrest::test {
namespace {

constexpr std::string_view kTaskPath = "/api/v1/jobs/recordInfo";
constexpr std::string_view kRecord =
    R"({"code":200,"msg":"success","data":{"taskId":"task-1","state":"generating","resultJson":""}})";
constexpr int kCallsPerCaller = 40;

FakeHttpsService& service() {
    static FakeHttpsService* shared = [] {
        auto* s = new FakeHttpsService();
        s->on("GET", std::string(kTaskPath), FakeReply::json(200, std::string(kRecord)));
        return s;
    }();
    return *shared;
}

// Runs `call` kCallsPerCaller times on each of `callers` threads at once.
void run_callers(benchmark::State& state, int callers, const std::function<bool()>& call) {
    for (auto _ : state) {
        std::mutex mutex;
        std::vector<double> latencies_ms;
        double cpu_seconds = 0;
        std::atomic<int> failures{0};
        std::vector<std::thread> threads;
        for (int c = 0; c < callers; ++c) {
            threads.emplace_back([&] {
                std::vector<double> own;
                const double cpu_start = thread_cpu_seconds();
                for (int i = 0; i < kCallsPerCaller; ++i) {
                    const auto start = std::chrono::steady_clock::now();
                    if (!call()) ++failures;
                    own.push_back(
                        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
                }
                const double cpu = thread_cpu_seconds() - cpu_start;
                const std::lock_guard lock(mutex);
                latencies_ms.insert(latencies_ms.end(), own.begin(), own.end());
                cpu_seconds += cpu;
            });
        }
        for (auto& thread : threads) thread.join();
        if (failures > 0) state.SkipWithError("a call failed");
        std::ranges::sort(latencies_ms);
        const auto at = [&](double q) { return latencies_ms[static_cast<std::size_t>(q * (latencies_ms.size() - 1))]; };
        state.counters["cpu_us_per_call"] = cpu_seconds * 1e6 / static_cast<double>(latencies_ms.size());
        state.counters["p50_ms"] = at(0.50);
        state.counters["p95_ms"] = at(0.95);
    }
}

void BM_GatewayQueryTask(benchmark::State& state) {
    HttpKieGateway gateway(service().network_config());
    const NetworkSettings direct{ProxyMode::Direct, ""};
    run_callers(state, static_cast<int>(state.range(0)),
                [&] { return gateway.query_task("sk-bench-key", "task-1", direct).has_value(); });
}

void BM_BareCurlGet(benchmark::State& state) {
    const KieNetworkConfig config = service().network_config();
    const std::string url = "https://" + std::string(kTestApiHost) + std::string(kTaskPath) + "?taskId=task-1";
    curl_global_init(CURL_GLOBAL_DEFAULT);
    const BareGetOptions options{
        .headers = {"Authorization: Bearer sk-bench-key"}, .connect_timeout_ms = 12000, .timeout_ms = 20000};
    run_callers(state, static_cast<int>(state.range(0)), [&] { return bare_curl_get(url, config.transport, options); });
}

BENCHMARK(BM_GatewayQueryTask)->Arg(1)->Arg(16)->Arg(64)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareCurlGet)->Arg(1)->Arg(16)->Arg(64)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace lumacrest::test

BENCHMARK_MAIN();
