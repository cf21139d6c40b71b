#pragma once

// The generation engine's one object: it dispatches generator cards into batches of jobs, runs
// each job from upload to a saved cover in a task of its own, retries and resumes failed jobs, and
// saves and checks the API key. It owns no stored data; it reaches the store, the vault, the
// service and the page only through the shared objects it is given. Shared by the application
// state and by every job task.

#include "error/result.h"
#include "kie/card_event_sink.h"
#include "kie/catalogs.h"
#include "kie/cover_prompt.h"
#include "kie/kie_gateway.h"
#include "kie/logo_matching.h"
#include "kie/task_runtime.h"
#include "network/connectivity_probe.h"
#include "util/files.h"
#include "util/record_fields.h"
#include "vault/credential_vault.h"
#include "workspace/workspace_store.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace lumacrest {

// What the page may know about the stored key.
struct ApiKeyStatus {
    bool configured = false;
    std::optional<std::string> masked_key;
    bool operator==(const ApiKeyStatus&) const = default;
};

template <>
struct RecordFields<ApiKeyStatus> {
    static constexpr std::string_view name = "ApiKeyStatus";
    static constexpr std::tuple fields{
        field("configured", &ApiKeyStatus::configured),
        field("maskedKey", &ApiKeyStatus::masked_key),
    };
};

// The reply of a dispatch: the new batch and its result cards, in the order of its ratios.
struct DispatchBatchResponse {
    GenerationBatch batch;
    std::vector<ResultCard> result_cards;
    bool operator==(const DispatchBatchResponse&) const = default;
};

template <>
struct RecordFields<DispatchBatchResponse> {
    static constexpr std::string_view name = "DispatchBatchResponse";
    static constexpr std::tuple fields{
        field("batch", &DispatchBatchResponse::batch),
        field("resultCards", &DispatchBatchResponse::result_cards),
    };
};

// One input image of a job as it was uploaded.
struct UploadedInput {
    std::string local_path;
    std::string cache_key;
    std::string address;
    bool operator==(const UploadedInput&) const = default;
};

// The inputs of a job, uploaded in reference order, with what the prompt needs to name them.
struct UploadedInputs {
    std::vector<UploadedInput> uploads;
    bool persona_included = false;
    std::vector<LogoImageRef> logo_refs;
    bool operator==(const UploadedInputs&) const = default;
};

// A local image as it is sent: a name derived from its content, its MIME type, its bytes.
struct LocalAssetBytes {
    std::string upload_file_name;
    std::string mime_type;
    Bytes bytes;
};

// The answer of every operation that needs the key when none is stored.
inline constexpr std::string_view kMissingApiKeyMessage = "尚未配置 Kie.ai API Key，请先点击顶部「配置算力 Key」填入";
inline constexpr std::size_t kMaxPollAttempts = 180;

// How the engine runs; the defaults are those of the studio.
struct OrchestratorOptions {
    std::chrono::nanoseconds poll_interval = std::chrono::milliseconds(2500);
    std::size_t max_poll_attempts = kMaxPollAttempts;
    // Where job tasks run and how they sleep.
    std::shared_ptr<TaskRuntime> runtime = std::make_shared<ThreadTaskRuntime>();
    // The connectivity check of the settings dialog; the studio's is the real probe.
    std::function<Result<ConnectivityProbeResult>(const NetworkSettings&)> probe = [](const NetworkSettings& network) {
        return probe_kie_connectivity(network);
    };
};

class GenerationOrchestrator : public std::enable_shared_from_this<GenerationOrchestrator> {
public:
    // Reads the built-in catalogs (Storage with the catalog's name when one does not parse).
    static Result<std::shared_ptr<GenerationOrchestrator>> create(std::shared_ptr<WorkspaceStore> store,
                                                                  std::shared_ptr<CredentialVault> vault,
                                                                  std::shared_ptr<KieGateway> gateway,
                                                                  std::shared_ptr<CardEventSink> event_sink,
                                                                  std::filesystem::path builtin_root,
                                                                  OrchestratorOptions options = {});

    // ---- The key, the locks, the failure record ----

    Result<ApiKeyStatus> api_key_status();
    // The stored key, trimmed; ApiKeyMissing when none or a blank one is stored.
    Result<std::string> require_api_key();
    // Get-or-create; dispatches of one card, and uploads under one cache key, run one at a time.
    std::shared_ptr<std::mutex> lock_for_generator_dispatch(std::string_view card_id);
    std::shared_ptr<std::mutex> lock_for_cache_key(std::string_view cache_key);
    // Records the job's failure and announces its card; a store failure is left to the next
    // start's reconciliation.
    void fail_job(std::string_view job_id, std::int64_t attempt, std::string_view code, std::string_view message);
    // The proxy settings of a service call, from the saved settings.
    Result<NetworkSettings> network_settings();
    // The logo images of a task for the model, after `images_before_logos` reference images.
    Result<std::vector<LogoInput>> collect_logo_inputs(const GeneratorCardParams& params, std::string_view model_id,
                                                       std::size_t images_before_logos);

    // Marks (job, attempt) as being polled; false when it already is. leave_poll ends it.
    bool enter_poll(std::string_view job_id, std::int64_t attempt);
    void leave_poll(std::string_view job_id, std::int64_t attempt);

    // ---- Dispatch ----

    Result<DispatchBatchResponse> dispatch_batch(std::string_view generator_card_id, std::string_view workflow_id,
                                                 GeneratorCardParams params);

    // ---- Job runner: upload and task creation ----

    // The body of every job task.
    void submit_and_poll_job(GenerationJobRecord job, std::string api_key);
    // With `rejected`, an input whose path is in the map first drops that address from the cache.
    Result<UploadedInputs> upload_job_inputs(const GenerationJobRecord& job, std::string_view api_key,
                                             const std::map<std::string, std::string>* rejected);
    // One input through the upload cache: (cache key, temporary address).
    Result<std::pair<std::string, std::string>> ensure_uploaded_with_cache(std::string_view api_key,
                                                                           std::string_view path,
                                                                           const std::optional<std::string>& rejected);
    Result<LocalAssetBytes> resolve_local_asset_bytes(std::string_view path);

    // ---- Polling, download and save ----

    // `task_id_stored` false: the id could not be written when the task was created; it is
    // written again with the outcome.
    void poll_until_settled(std::string job_id, std::string task_id, std::string api_key, std::int64_t attempt,
                            bool task_id_stored = true);

    // ---- Retry and resume ----

    Result<ResultCard> retry_result_card(std::string_view result_card_id);
    // The number of poll tasks started.
    Result<std::size_t> resume_recoverable_network_jobs(bool only_orphans);
    // The same sweep as a task of its own, for callers on the window's thread (the key is read
    // from the vault); its outcome is dropped.
    void resume_recoverable_network_jobs_in_background(bool only_orphans);

    // ---- The key and connectivity commands ----

    Result<CreditBalance> save_and_verify_api_key(std::string_view api_key);
    Result<CreditBalance> refresh_credits();
    Result<ConnectivityProbeResult> test_network_connectivity(const NetworkSettings& network);

    // ---- What the engine's parts share ----

    WorkspaceStore& store() const { return *m_store; }
    CredentialVault& vault() const { return *m_vault; }
    KieGateway& gateway() const { return *m_gateway; }
    CardEventSink& event_sink() const { return *m_event_sink; }
    TaskRuntime& runtime() const { return *m_options.runtime; }
    const std::filesystem::path& builtin_root() const { return m_builtin_root; }
    const EngineCatalogs& catalogs() const { return m_catalogs; }
    std::chrono::nanoseconds poll_interval() const { return m_options.poll_interval; }
    std::size_t max_poll_attempts() const { return m_options.max_poll_attempts; }

private:
    GenerationOrchestrator(std::shared_ptr<WorkspaceStore> store, std::shared_ptr<CredentialVault> vault,
                           std::shared_ptr<KieGateway> gateway, std::shared_ptr<CardEventSink> event_sink,
                           std::filesystem::path builtin_root, EngineCatalogs catalogs, OrchestratorOptions options);

    // Starts a detached task that holds this orchestrator.
    void spawn(std::function<void(GenerationOrchestrator&)> task);
    // Starts a task that polls the job's existing remote task under the attempt.
    void spawn_poll(std::string job_id, std::string task_id, std::string api_key, std::int64_t attempt);

    const std::shared_ptr<WorkspaceStore> m_store;
    const std::shared_ptr<CredentialVault> m_vault;
    const std::shared_ptr<KieGateway> m_gateway;
    const std::shared_ptr<CardEventSink> m_event_sink;
    const std::filesystem::path m_builtin_root;
    const EngineCatalogs m_catalogs;
    const OrchestratorOptions m_options;

    std::mutex m_registry_mutex;  // held only for one lookup, insert or removal
    std::map<std::string, std::shared_ptr<std::mutex>, std::less<>> m_dispatch_locks;
    std::map<std::string, std::shared_ptr<std::mutex>, std::less<>> m_upload_locks;
    std::set<std::pair<std::string, std::int64_t>, std::less<>> m_in_flight_polls;
};

// The proxy settings of a service call, as the saved settings give them.
NetworkSettings network_settings_of(const AppSettings& settings);

// The masked form of a stored key (first four and last four bytes around four bullets, or eight
// bullets for a key of eight bytes or fewer), never splitting a character.
std::string mask_api_key(std::string_view trimmed_key);

}  // namespace lumacrest
