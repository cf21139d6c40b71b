/*
 * Builds the engine and supplies the plumbing its operations share: reading and masking the stored
 * key, handing out named mutexes, recording failures, marking polls and starting tasks. One
 * registry mutex guards both lock maps and the set of running polls, and it is held only for the
 * map or set access itself. Key reads go to the vault and settings reads to the store on every
 * call, so a later change is seen without rebuilding the engine.
 */
#include "kie/generation_orchestrator.h"

#include "util/text.h"

namespace lumacrest {

namespace {

constexpr std::string_view kBullet = "\u2022";

// The first or the last `count` code points of the text (all of it when it is shorter).
std::string_view first_code_points(std::string_view text, std::size_t count) {
    // Decoding moves pos past one whole code point at a time, so the cut cannot split a UTF-8
    // sequence.
    std::size_t pos = 0;
    for (std::size_t taken = 0; taken < count && pos < text.size(); ++taken) decode_utf8(text, pos);
    return text.substr(0, pos);
}

std::string_view last_code_points(std::string_view text, std::size_t count) {
    const std::size_t total = count_code_points(text);
    if (total <= count) return text;
    // The tail is found by skipping from the front: with 10 code points and a count of 4, six are
    // skipped.
    std::size_t pos = 0;
    for (std::size_t skipped = 0; skipped < total - count; ++skipped) decode_utf8(text, pos);
    return text.substr(pos);
}

// The caller must hold the mutex that guards the map. Sharing ownership lets the returned mutex be
// used after that guard is released.
std::shared_ptr<std::mutex> get_or_create(std::map<std::string, std::shared_ptr<std::mutex>, std::less<>>& locks,
                                          std::string_view key) {
    if (const auto found = locks.find(key); found != locks.end()) return found->second;
    return locks.emplace(std::string(key), std::make_shared<std::mutex>()).first->second;
}

}  // namespace

NetworkSettings network_settings_of(const AppSettings& settings) {
    return {settings.proxy_mode, settings.manual_proxy_url};
}

std::string mask_api_key(std::string_view trimmed_key) {
    std::string bullets;
    // Showing four characters at each end would reveal all of an eight-character key, so short
    // keys become bullets alone. Nine characters, "abcdefghi", give "abcd••••fghi"; the bullet
    // count stays at four for longer keys, hiding their length.
    if (count_code_points(trimmed_key) <= 8) {
        for (int i = 0; i < 8; ++i) bullets.append(kBullet);
        return bullets;
    }
    for (int i = 0; i < 4; ++i) bullets.append(kBullet);
    return std::string(first_code_points(trimmed_key, 4)) + bullets + std::string(last_code_points(trimmed_key, 4));
}

Result<std::shared_ptr<GenerationOrchestrator>> GenerationOrchestrator::create(
    std::shared_ptr<WorkspaceStore> store, std::shared_ptr<CredentialVault> vault, std::shared_ptr<KieGateway> gateway,
    std::shared_ptr<CardEventSink> event_sink, std::filesystem::path builtin_root, OrchestratorOptions options) {
    auto catalogs = TRY(load_builtin_engine_catalogs());
    // The constructor is private, which rules out std::make_shared; the shared_ptr must own the
    // object before spawn can call shared_from_this.
    return std::shared_ptr<GenerationOrchestrator>(
        new GenerationOrchestrator(std::move(store), std::move(vault), std::move(gateway), std::move(event_sink),
                                   std::move(builtin_root), std::move(catalogs), std::move(options)));
}

GenerationOrchestrator::GenerationOrchestrator(std::shared_ptr<WorkspaceStore> store,
                                               std::shared_ptr<CredentialVault> vault,
                                               std::shared_ptr<KieGateway> gateway,
                                               std::shared_ptr<CardEventSink> event_sink,
                                               std::filesystem::path builtin_root, EngineCatalogs catalogs,
                                               OrchestratorOptions options)
    : m_store(std::move(store)),
      m_vault(std::move(vault)),
      m_gateway(std::move(gateway)),
      m_event_sink(std::move(event_sink)),
      m_builtin_root(std::move(builtin_root)),
      m_catalogs(std::move(catalogs)),
      m_options(std::move(options)) {}

Result<ApiKeyStatus> GenerationOrchestrator::api_key_status() {
    const auto stored = TRY(m_vault->get_secret(kApiKeyAccount));
    // The view points into stored, so it is valid only while that local lives.
    const std::string_view key = stored ? trim_unicode_whitespace(*stored) : std::string_view{};
    if (key.empty()) return ApiKeyStatus{};
    return ApiKeyStatus{true, mask_api_key(key)};
}

Result<std::string> GenerationOrchestrator::require_api_key() {
    const auto stored = TRY(m_vault->get_secret(kApiKeyAccount));
    if (stored && !is_blank(*stored)) return trim_copy(*stored);
    return fail(StudioError::api_key_missing(std::string(kMissingApiKeyMessage)));
}

std::shared_ptr<std::mutex> GenerationOrchestrator::lock_for_generator_dispatch(std::string_view card_id) {
    // Released on return, before the caller locks the card's mutex, so a long dispatch of one card
    // does not block lookups for others.
    const std::lock_guard lock(m_registry_mutex);
    return get_or_create(m_dispatch_locks, card_id);
}

std::shared_ptr<std::mutex> GenerationOrchestrator::lock_for_cache_key(std::string_view cache_key) {
    const std::lock_guard lock(m_registry_mutex);
    return get_or_create(m_upload_locks, cache_key);
}

void GenerationOrchestrator::fail_job(std::string_view job_id, std::int64_t attempt, std::string_view code,
                                      std::string_view message) {
    const auto card = m_store->record_job_failed(job_id, attempt, code, message);
    // The first test covers a store failure, the second a successful call that yields no card;
    // neither announces anything.
    if (card && *card) m_event_sink->on_result_card_updated(**card);
}

Result<NetworkSettings> GenerationOrchestrator::network_settings() {
    return network_settings_of(TRY(m_store->get_settings()));
}

Result<std::vector<LogoInput>> GenerationOrchestrator::collect_logo_inputs(const GeneratorCardParams& params,
                                                                           std::string_view model_id,
                                                                           std::size_t images_before_logos) {
    // The qualification is needed: unqualified, the name would find this member and hide the free
    // function.
    return lumacrest::collect_logo_inputs(m_catalogs, *m_store, m_builtin_root, params, model_id, images_before_logos);
}

bool GenerationOrchestrator::enter_poll(std::string_view job_id, std::int64_t attempt) {
    const std::lock_guard lock(m_registry_mutex);
    // The attempt is part of the entry, so a job's attempt 2 can be entered while attempt 1 is
    // still marked.
    return m_in_flight_polls.emplace(std::string(job_id), attempt).second;
}

void GenerationOrchestrator::leave_poll(std::string_view job_id, std::int64_t attempt) {
    const std::lock_guard lock(m_registry_mutex);
    // Call this only after enter_poll returned true; otherwise it would clear the mark of another
    // running poll.
    m_in_flight_polls.erase(std::pair<std::string, std::int64_t>(job_id, attempt));
}

void GenerationOrchestrator::spawn(std::function<void(GenerationOrchestrator&)> task) {
    // The captured self keeps the engine alive until the task is finished, even if every other
    // owner has let go.
    m_options.runtime->spawn([self = shared_from_this(), task = std::move(task)] { task(*self); });
}

}  // namespace lumacrest
