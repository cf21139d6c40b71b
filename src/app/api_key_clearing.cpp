/*
 * Deletes the stored key, reads the status back, and offers the same operation as a command.
 */
#include "app/api_key_clearing.h"

#include "app/worker_wait.h"

namespace lumacrest {

Result<ApiKeyStatus> clear_kie_api_key(GenerationOrchestrator& engine) {
    // The engine can be captured by reference because this call waits for the lambda.
    return wait_on_worker([&engine]() -> Result<ApiKeyStatus> {
        TRY(engine.vault().delete_secret(kApiKeyAccount));
        return engine.api_key_status();
    });
}

namespace commands {
CommandReply clear_kie_api_key(CommandScope& scope) { return reply_with(lumacrest::clear_kie_api_key(scope.engine())); }
}  // namespace commands

}  // namespace lumacrest
