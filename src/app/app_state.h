#pragma once

// The one process-wide state: published once by the start-up and handed to every command and to
// the window's drop handling. Only the trusted-drop set changes after publication, under its own
// lock.

#include "app/trusted_drop_set.h"
#include "kie/generation_orchestrator.h"
#include "workspace/workspace_store.h"

#include <memory>

namespace lumacrest {

struct AppState {
    std::shared_ptr<WorkspaceStore> store;
    std::shared_ptr<GenerationOrchestrator> orchestrator;
    TrustedDropSet os_dropped_paths;
};

}  // namespace lumacrest
