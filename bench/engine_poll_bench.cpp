// The engine's polling against the service client alone. 64 jobs poll at once against the local
// fake HTTPS service; each task reads "generating" for a number of cycles and then succeeds, and
// the engine downloads, checks and saves the cover. In the same run 64 threads call the client's
// own query_task in a loop as often, against tasks that behave the same. Reported:
// - the CPU time per poll cycle of the engine's job tasks (each task's own thread time, download
//   and save included) and per query of the bare loop, and their ratio (goal at most 1.2);
// - the growth of resident memory over the engine's 1,024 poll cycles of a round, the largest of
//   the rounds (goal at most 50 MiB), and over all rounds with the bare loops' threads included;
// - threads and file descriptors left once every job has settled (goal none).
// The service runs in this process too, so process-wide CPU time would count it; the figures are
// the client threads' own.

#include "kie/generation_orchestrator.h"
#include "kie/http_kie_gateway.h"
#include "support/engine/engine_fixture.h"
#include "support/fake_https_service.h"
#include "support/image_fixtures.h"
#include "support/memory_keyring_driver.h"
#include "support/temp_dir.h"
#include "support/thread_cpu_time.h"
#include "workspace/vocabulary.h"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace lumacrest::test {
namespace {

using nlohmann::json;

constexpr int kJobs = 64;
constexpr auto kPollInterval = std::chrono::milliseconds(2);
constexpr std::string_view kApiKey = "sk-bench-key-0001";

std::size_t entries_in(const char* folder) {
    std::size_t count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder)) ++count;
    return count;
}

double resident_mib() {
    std::ifstream status("/proc/self/status");
    std::string key;
    while (status >> key) {
        if (key == "VmRSS:") {
            double kib = 0;
            status >> kib;
            return kib / 1024.0;
        }
        status.ignore(4096, '\n');
    }
    return 0;
}

// Tasks read "generating" for the set number of reads, then succeed with an address that serves
// a real PNG.
class PollingService {
public:
    PollingService() : m_cover(to_text(make_png(256, 320))) {
        m_service.on("GET", "/api/v1/jobs/recordInfo", [this](const RecordedRequest& request) {
            const std::string task = request.query.substr(std::string_view("taskId=").size());
            std::size_t read = 0;
            {
                const std::lock_guard lock(m_mutex);
                read = ++m_reads[task];
            }
            json data = {{"taskId", task}, {"state", "generating"}};
            if (read > m_generating_reads.load()) {
                const json result = {{"resultUrls", {"https://img.result.test/out/cover.png?task=" + task}}};
                data = {{"taskId", task}, {"state", "success"}, {"resultJson", result.dump()}};
            }
            return FakeReply::json(200, json{{"code", 200}, {"msg", "success"}, {"data", data}}.dump());
        });
        m_service.on("GET", "/out/cover.png", [this](const RecordedRequest&) {
            FakeReply reply;
            reply.content_type = "image/png";
            reply.body = m_cover;
            return reply;
        });
    }

    void set_generating_reads(std::size_t reads) { m_generating_reads = reads; }
    KieNetworkConfig network_config() const { return m_service.network_config(); }

private:
    static std::string to_text(const Bytes& bytes) { return {bytes.begin(), bytes.end()}; }

    FakeHttpsService m_service;
    const std::string m_cover;
    std::atomic<std::size_t> m_generating_reads{0};
    std::mutex m_mutex;
    std::map<std::string, std::size_t> m_reads;
};

PollingService& service() {
    static auto* shared = new PollingService();
    return *shared;
}

// Detached threads and real sleeps, as the studio's runtime has them, adding up the CPU time of
// every task's own thread.
class MeteredRuntime final : public TaskRuntime {
public:
    void spawn(std::function<void()> task) override {
        {
            const std::lock_guard lock(m_mutex);
            ++m_running;
        }
        std::thread([this, task = std::move(task)] {
            const double start = thread_cpu_seconds();
            run_guarded(task);
            const double used = thread_cpu_seconds() - start;
            const std::lock_guard lock(m_mutex);
            m_cpu_seconds += used;
            if (--m_running == 0) m_idle.notify_all();
        }).detach();
    }

    bool sleep_for(std::chrono::nanoseconds duration) override {
        std::this_thread::sleep_for(duration);
        return true;
    }

    // The tasks' CPU time once all of them have ended.
    double wait_until_idle() {
        std::unique_lock lock(m_mutex);
        m_idle.wait(lock, [this] { return m_running == 0; });
        return std::exchange(m_cpu_seconds, 0.0);
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_idle;
    std::size_t m_running = 0;
    double m_cpu_seconds = 0;
};

class NoPage final : public CardEventSink {
public:
    void on_result_card_updated(const ResultCard&) override {}
    void on_history_cover_added(const HistoryCoverAddedEvent&) override { ++covers; }
    std::atomic<int> covers{0};
};

// A store whose ledger holds `kJobs` jobs that failed on the network after their task was
// created, so the resume sweep takes them all at once, and the engine over it.
struct PollingStudio {
    TempDir dir;
    MemoryVault vault;
    std::shared_ptr<WorkspaceStore> store;
    std::shared_ptr<MeteredRuntime> runtime = std::make_shared<MeteredRuntime>();
    std::shared_ptr<NoPage> page = std::make_shared<NoPage>();
    std::shared_ptr<GenerationOrchestrator> engine;

    bool open() {
        auto opened = WorkspaceStore::open(dir / "data");
        if (!opened) return false;
        store = *opened;
        auto settings = store->get_settings();
        if (!settings) return false;
        settings->proxy_mode = ProxyMode::Direct;
        if (!store->save_settings(*settings) || !vault.vault()->set_secret(kApiKeyAccount, kApiKey)) return false;
        OrchestratorOptions options;
        options.runtime = runtime;
        options.poll_interval = kPollInterval;
        auto created = GenerationOrchestrator::create(store, vault.vault(),
                                                      std::make_shared<HttpKieGateway>(service().network_config()),
                                                      page, source_resource_root(), std::move(options));
        if (!created) return false;
        engine = *created;
        return true;
    }

    // Writes the jobs of one round, their tasks named after its tag.
    bool add_interrupted_jobs(const std::string& tag) {
        auto project = store->create_project("轮询基准 " + tag);
        if (!project) return false;
        GeneratorCardParams params;
        params.ref_image_source = "/builtin/templates/tpl_cutout_001.webp";
        params.main_title = "轮询基准";
        const std::string workflow(kRetitleWorkflowId);
        auto card = store->create_generator_card(
            {.project_id = project->project.id, .workflow_id = workflow, .params = params});
        if (!card) return false;
        NewGenerationBatch batch{.generator_card_id = card->id,
                                 .workflow_id = workflow,
                                 .requires_persona = false,
                                 .quality_tier = params.quality_tier,
                                 .bound_model = params.model_id,
                                 .resolution = "1K",
                                 .prompt_snapshot = "基准",
                                 .params = params,
                                 .aspect_ratios = std::vector<std::string>(kJobs, "3:4")};
        auto appended = store->append_generation_batch(batch);
        if (!appended) return false;
        for (std::size_t i = 0; i < appended->entries.size(); ++i) {
            const std::string task = tag + "-engine-" + std::to_string(i);
            if (!store->record_job_progress(appended->entries[i].job.id, 1, "generating", task)) return false;
        }
        // As a start-up finds them: failed with their task kept, ready to be resumed.
        return store->reconcile_startup_jobs().has_value();
    }
};

// Runs `kJobs` threads at once, each querying its own task `queries` times with the poll
// interval between calls; answers their CPU time.
double bare_query_loops(HttpKieGateway& gateway, const std::string& tag, std::size_t queries,
                        std::atomic<int>& failures) {
    const NetworkSettings direct{ProxyMode::Direct, ""};
    std::mutex mutex;
    double cpu_seconds = 0;
    std::vector<std::thread> threads;
    for (int job = 0; job < kJobs; ++job) {
        threads.emplace_back([&, job] {
            const std::string task = tag + "-bare-" + std::to_string(job);
            const double start = thread_cpu_seconds();
            for (std::size_t i = 0; i < queries; ++i) {
                std::this_thread::sleep_for(kPollInterval);
                if (!gateway.query_task(kApiKey, task, direct)) ++failures;
            }
            const double used = thread_cpu_seconds() - start;
            const std::lock_guard lock(mutex);
            cpu_seconds += used;
        });
    }
    for (auto& thread : threads) thread.join();
    return cpu_seconds;
}

void BM_EnginePollingAgainstBareQueries(benchmark::State& state) {
    const auto generating_reads = static_cast<std::size_t>(state.range(0));
    // Every job reads its task this often: the generating reads, then the success.
    const std::size_t cycles_per_job = generating_reads + 1;
    service().set_generating_reads(generating_reads);
    PollingStudio studio;
    if (!studio.open()) {
        state.SkipWithError("the studio did not open");
        return;
    }
    HttpKieGateway gateway(service().network_config());
    const double rss_at_start = resident_mib();
    double largest_growth = 0;
    double engine_cpu_total = 0;
    double bare_cpu_total = 0;
    double cycles_total = 0;
    int round = 0;
    for (auto _ : state) {
        // Task names never met before, so every task starts from its first read.
        const std::string tag = "n" + std::to_string(generating_reads) + "-r" + std::to_string(++round);
        state.PauseTiming();
        const bool prepared = studio.add_interrupted_jobs(tag);
        state.ResumeTiming();
        if (!prepared) {
            state.SkipWithError("the jobs could not be written");
            break;
        }
        std::atomic<int> failures{0};
        const double bare_cpu = bare_query_loops(gateway, tag, cycles_per_job, failures);

        const std::size_t threads_before = entries_in("/proc/self/task");
        const std::size_t fds_before = entries_in("/proc/self/fd");
        const double rss_before = resident_mib();
        const int covers_before = studio.page->covers.load();
        const auto resumed = studio.engine->resume_recoverable_network_jobs(false);
        const double engine_cpu = studio.runtime->wait_until_idle();
        const double rss_after = resident_mib();
        // A detached thread leaves the task list a moment after its function returned.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        while (entries_in("/proc/self/task") > threads_before && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));

        if (!resumed || *resumed != static_cast<std::size_t>(kJobs) || failures > 0 ||
            studio.page->covers.load() - covers_before != kJobs) {
            state.SkipWithError("a job did not succeed or a query failed");
            break;
        }
        // Over every round so far: both sides made the same number of queries.
        engine_cpu_total += engine_cpu;
        bare_cpu_total += bare_cpu;
        cycles_total += static_cast<double>(kJobs * cycles_per_job);
        state.counters["cycles_per_round"] = static_cast<double>(kJobs * cycles_per_job);
        state.counters["engine_cpu_us_per_cycle"] = engine_cpu_total * 1e6 / cycles_total;
        state.counters["bare_cpu_us_per_query"] = bare_cpu_total * 1e6 / cycles_total;
        state.counters["cpu_ratio"] = engine_cpu_total / bare_cpu_total;
        largest_growth = std::max(largest_growth, rss_after - rss_before);
        state.counters["rss_growth_mib"] = largest_growth;
        state.counters["rss_growth_all_rounds_mib"] = rss_after - rss_at_start;
        state.counters["threads_left"] =
            static_cast<double>(entries_in("/proc/self/task")) - static_cast<double>(threads_before);
        state.counters["fds_left"] = static_cast<double>(entries_in("/proc/self/fd")) - static_cast<double>(fds_before);
    }
}

// 64 jobs of 16 cycles: 1,024 poll cycles a round; of 48 cycles, where the download and save
// weigh a third as much per cycle.
BENCHMARK(BM_EnginePollingAgainstBareQueries)
    ->Arg(15)
    ->Arg(47)
    ->Iterations(3)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace lumacrest::test

BENCHMARK_MAIN();
