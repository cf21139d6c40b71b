#pragma once

// Removing the stored service key, then reporting the key's status as the vault now has it.

#include "app/command_table.h"

namespace lumacrest {

// Both vault calls run on a worker this waits for: the secret store may block or prompt, and the
// window's thread must not. A failed delete leaves the key in place and is the answer.
Result<ApiKeyStatus> clear_kie_api_key(GenerationOrchestrator& engine);

namespace commands {
CommandReply clear_kie_api_key(CommandScope& scope);
}  // namespace commands

}  // namespace lumacrest
