#pragma once

// The page's first command: the whole studio in one reply, after greeting a project that was never
// seeded with one ready-to-use generator card.

#include "app/app_state.h"
#include "app/bootstrap_payload.h"
#include "app/command_table.h"
#include "error/result.h"

namespace lumacrest {

// The parameters of the starter card: those of the first built-in template, fixed here rather
// than read from the catalog.
GeneratorCardParams starter_card_params();

// Each store call takes the store's lock on its own, so the parts are each consistent in
// themselves but not with one another. The secret store is read on a worker thread that this
// waits for; a secret store that fails reads as no key.
Result<BootstrapPayload> bootstrap_studio(AppState& state);

namespace commands {
CommandReply bootstrap_studio(CommandScope& scope);
}  // namespace commands

}  // namespace lumacrest
