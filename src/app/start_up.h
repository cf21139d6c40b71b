#pragma once

// The start-up of the studio once the window's loop is ready: the data root, the built-in root,
// the store, the vault, the engine, the published state, then the ledger's repair and the resume
// of interrupted jobs. A failure of any step before publication is fatal and names the step.

#include "app/app_state.h"
#include "kie/card_event_sink.h"
#include "kie/kie_gateway.h"
#include "vault/credential_vault.h"

#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace lumacrest {

inline constexpr std::string_view kApplicationId = "com.lumacrest.studio";

// $XDG_DATA_HOME (or ~/.local/share) joined with the application id; none when neither an absolute
// XDG_DATA_HOME nor HOME is set.
std::optional<std::filesystem::path> resolve_data_root(const std::function<std::optional<std::string>(const char*)>& getenv);

// The resource directory when it holds "builtin"; else "public" under the working directory when
// that holds "builtin"; else "../public" joined to the working directory, unchecked.
std::filesystem::path resolve_builtin_root(const std::optional<std::filesystem::path>& resource_dir);

struct SetupInputs {
    std::filesystem::path data_root;
    std::filesystem::path builtin_root;
    std::shared_ptr<CardEventSink> event_sink;
    std::shared_ptr<KieGateway> gateway;
    // The vault over the data root; the studio's is KeyringVault::create.
    std::function<Result<std::shared_ptr<CredentialVault>>(const std::filesystem::path&)> make_vault;
    // How the engine runs: the studio's defaults (a 2.5 s poll interval, tasks on threads of their
    // own); tests hand in a runtime they can wait for.
    OrchestratorOptions engine_options = {};
};

// The fixed text of the failed step, ": " and the error's diagnostic text.
struct StartupFailure {
    std::string message;
};

// Steps 3 to 10 of the start-up: open the store, create the vault and the engine, publish the
// state, reconcile the ledger and, when that worked, resume the recoverable jobs (the secret store
// is read off the calling thread, which waits for it). Errors after publication are dropped.
std::expected<std::shared_ptr<AppState>, StartupFailure> setup_studio(SetupInputs inputs);

}  // namespace lumacrest
