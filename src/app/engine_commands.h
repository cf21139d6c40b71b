#pragma once

// The commands the generation engine serves. All run on a worker thread: they wait on the
// network or on a generator card's dispatch lock.

#include "app/command_table.h"

#include <string>

namespace lumacrest::commands {

CommandReply save_kie_api_key(CommandScope& scope, std::string api_key);
CommandReply fetch_kie_credits(CommandScope& scope);
CommandReply test_network_connectivity(CommandScope& scope, NetworkSettings network);
CommandReply dispatch_generation_batch(CommandScope& scope, std::string generator_card_id, std::string workflow_id,
                                       GeneratorCardParams params);
CommandReply retry_result_card(CommandScope& scope, std::string result_card_id);

}  // namespace lumacrest::commands
