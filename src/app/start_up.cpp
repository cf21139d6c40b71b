#include "app/start_up.h"

#include "app/worker_wait.h"

namespace lumacrest {

namespace {

std::unexpected<StartupFailure> startup_failure(std::string_view step, const StudioError& error) {
    return std::unexpected(StartupFailure{std::string(step) + ": " + error.debug_string()});
}

// Jobs left unfinished by the last run are marked failed; only when that worked are the ones
// whose remote task exists polled again. Outcomes are dropped: the studio starts either way.
void repair_and_resume(AppState& state) noexcept {
    try {
        if (!state.store->reconcile_startup_jobs()) return;
        // The sweep reads the secret store, which must not run on the window's thread; its claims
        // end before the page can call anything.
        static_cast<void>(
            wait_on_worker([&state] { return state.orchestrator->resume_recoverable_network_jobs(false); }));
    } catch (...) {}
}

}  // namespace

std::expected<std::shared_ptr<AppState>, StartupFailure> setup_studio(SetupInputs inputs) {
    auto store = WorkspaceStore::open(inputs.data_root);
    if (!store) return startup_failure("failed to open workspace db", store.error());
    auto vault = inputs.make_vault(inputs.data_root);
    if (!vault) return startup_failure("failed to initialize secure OS KeyringVault", vault.error());
    auto orchestrator = GenerationOrchestrator::create(*store, std::move(*vault), std::move(inputs.gateway),
                                                       std::move(inputs.event_sink), inputs.builtin_root,
                                                       std::move(inputs.engine_options));
    if (!orchestrator) return startup_failure("failed to init GenerationOrchestrator", orchestrator.error());

    auto state = std::make_shared<AppState>();
    state->store = std::move(*store);
    state->orchestrator = std::move(*orchestrator);
    repair_and_resume(*state);
    return state;
}

}  // namespace lumacrest
