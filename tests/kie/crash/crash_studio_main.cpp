// The studio of the crash test: what the studio's start-up does with the engine, over the real
// store and the real service client, and then the user's work. It opens the store, repairs what
// the last run left unfinished, resumes the jobs whose tasks exist, retries the failed cards a
// retry resolves, dispatches cards until the ledger holds the wanted number of jobs, and waits
// until every job has settled. The crash test kills it at any moment and starts it again.
//
// Usage: crash_studio DATA_ROOT PORT CA_FILE JOBS REPORT_FILE
// Exit: 0 when every job succeeded, 3 when all settled but some failed, anything else on trouble.

#include "crash_protocol.h"
#include "kie/generation_orchestrator.h"
#include "kie/http_kie_gateway.h"
#include "network/curl_handles.h"
#include "support/fake_https_service.h"
#include "support/image_fixtures.h"
#include "support/memory_keyring_driver.h"
#include "util/files.h"
#include "workspace/vocabulary.h"

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace lumacrest::test::crash {
namespace {

constexpr std::string_view kApiKey = "sk-crash-test-key";
constexpr auto kPollInterval = std::chrono::milliseconds(5);
constexpr auto kSettleLimit = std::chrono::seconds(40);
// A user dispatches one card after another, not all in one instant.
constexpr auto kDispatchPause = std::chrono::milliseconds(5);

// The codes whose failure a retry of the card resolves without the user changing anything.
const std::set<std::string, std::less<>> kRetriedCodes = {"INTERRUPTED", "NETWORK_RETRYABLE", "NETWORK_ERROR",
                                                          "STORAGE_ERROR"};

[[noreturn]] void give_up(const char* step, const StudioError& error) {
    std::fprintf(stderr, "crash studio: %s: %s\n", step, error.debug_string().c_str());
    std::fflush(stderr);
    _exit(2);
}

template <typename T>
T must(Result<T> result, const char* step) {
    if (!result) give_up(step, result.error());
    return std::move(*result);
}

void must(Result<void> result, const char* step) {
    if (!result) give_up(step, result.error());
}

// Events go to a page that is not there.
class NoPage final : public CardEventSink {
public:
    void on_result_card_updated(const ResultCard&) override {}
    void on_history_cover_added(const HistoryCoverAddedEvent&) override {}
};

std::int64_t count(WorkspaceStore& store, std::string_view sql) {
    auto guard = must(store.lock_conn(), "lock");
    return must(guard.conn().query_int64(sql), "count");
}

std::vector<std::pair<std::string, std::string>> failed_cards(WorkspaceStore& store) {
    auto guard = must(store.lock_conn(), "lock");
    auto stmt = must(db::Statement::prepare(guard.conn(),
                                            "SELECT id, COALESCE(error_code, '') FROM result_cards "
                                            "WHERE status = 'failed' ORDER BY created_at, id"),
                     "prepare");
    std::vector<std::pair<std::string, std::string>> cards;
    while (must(stmt.step(), "step")) cards.emplace_back(stmt.column_text(0), stmt.column_text(1));
    return cards;
}

void append_report(const std::filesystem::path& report, const std::string& line) {
    const int fd = ::open(report.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) return;
    const std::string whole = line + "\n";
    [[maybe_unused]] const auto written = ::write(fd, whole.data(), whole.size());
    ::close(fd);
}

// The portrait every card carries, written whole or not at all, so a kill never leaves half a file.
std::string ensure_portrait(const std::filesystem::path& data_root) {
    const std::filesystem::path portrait = data_root / kPersonasFolder / "crash.png";
    if (!std::filesystem::exists(portrait)) {
        const std::filesystem::path partial = data_root / kPersonasFolder / "crash.png.partial";
        must(write_file_bytes(partial, make_png(40, 40)), "portrait");
        std::filesystem::rename(partial, portrait);
    }
    return portrait.string();
}

GeneratorCardParams card_params(int number, const std::string& portrait) {
    GeneratorCardParams params;
    params.ref_image_source = "/builtin/templates/tpl_cutout_001.webp";
    params.persona_image_path = portrait;
    params.main_title = card_title(number);
    params.aspect_ratios.assign(std::begin(kRatios), std::end(kRatios));
    return params;
}

int run(const std::filesystem::path& data_root, int port, const std::filesystem::path& ca_file, std::int64_t jobs,
        const std::filesystem::path& report) {
    ensure_curl_initialised();
    auto store = must(WorkspaceStore::open(data_root), "open");
    auto settings = must(store->get_settings(), "settings");
    settings.proxy_mode = ProxyMode::Direct;
    must(store->save_settings(settings), "save settings");
    const std::string portrait = ensure_portrait(data_root);

    MemoryVault vault;
    must(vault.vault()->set_secret(kApiKeyAccount, kApiKey), "key");
    OrchestratorOptions options;
    options.poll_interval = kPollInterval;
    auto engine = must(GenerationOrchestrator::create(
                           store, vault.vault(), std::make_shared<HttpKieGateway>(test_network_config(port, ca_file)),
                           std::make_shared<NoPage>(), LUMACREST_RESOURCE_ROOT, std::move(options)),
                       "engine");

    // As the studio starts: the repair, and only after it the resume.
    must(store->reconcile_startup_jobs(), "reconcile");
    const std::size_t resumed = must(engine->resume_recoverable_network_jobs(false), "resume");
    std::size_t retried = 0;
    for (const auto& [card_id, code] : failed_cards(*store)) {
        if (!kRetriedCodes.contains(code)) continue;
        must(engine->retry_result_card(card_id), "retry");
        ++retried;
    }
    append_report(report, "resumed " + std::to_string(resumed) + " retried " + std::to_string(retried));

    const std::string project_id = must(store->list_projects(), "projects").front().id;
    while (count(*store, "SELECT COUNT(*) FROM generation_jobs") < jobs) {
        const int number = static_cast<int>(count(*store, "SELECT COUNT(*) FROM generator_cards")) + 1;
        const auto params = card_params(number, portrait);
        const auto card = must(store->create_generator_card({.project_id = project_id,
                                                             .workflow_id = std::string(kRecreateWorkflowId),
                                                             .x = 80.0 * number,
                                                             .y = 80.0,
                                                             .params = params}),
                               "card");
        must(engine->dispatch_batch(card.id, kRecreateWorkflowId, params), "dispatch");
        std::this_thread::sleep_for(kDispatchPause);
    }

    const auto deadline = std::chrono::steady_clock::now() + kSettleLimit;
    while (count(*store, "SELECT COUNT(*) FROM generation_jobs WHERE status IN ('queued', 'uploading', 'generating')") >
           0) {
        if (std::chrono::steady_clock::now() > deadline) {
            std::fprintf(stderr, "crash studio: the jobs did not settle\n");
            return 4;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    const bool all_succeeded = count(*store, "SELECT COUNT(*) FROM generation_jobs WHERE status != 'succeeded'") == 0;
    return all_succeeded ? kStudioAllSucceeded : kStudioSettledWithFailures;
}

}  // namespace
}  // namespace lumacrest::test::crash

int main(int argc, char** argv) {
    if (argc != 6) {
        std::fprintf(stderr, "usage: crash_studio DATA_ROOT PORT CA_FILE JOBS REPORT_FILE\n");
        return 2;
    }
    const int code = lumacrest::test::crash::run(argv[1], std::stoi(argv[2]), argv[3], std::stoll(argv[4]), argv[5]);
    std::fflush(nullptr);
    // Job threads may still be ending; static destructors must not run under them.
    _exit(code);
}
