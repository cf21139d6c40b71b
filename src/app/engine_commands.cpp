/*
 * Forwards commands to the generation engine and wraps its results as replies, adding no checks of
 * its own.
 */
#include "app/engine_commands.h"

namespace lumacrest::commands {

CommandReply save_kie_api_key(CommandScope& scope, std::string api_key) {
    return reply_with(scope.engine().save_and_verify_api_key(api_key));
}

CommandReply fetch_kie_credits(CommandScope& scope) { return reply_with(scope.engine().refresh_credits()); }

// Tests the settings sent with the call; nothing here loads or saves settings.
CommandReply test_network_connectivity(CommandScope& scope, NetworkSettings network) {
    return reply_with(scope.engine().test_network_connectivity(network));
}

CommandReply dispatch_generation_batch(CommandScope& scope, std::string generator_card_id, std::string workflow_id,
                                       GeneratorCardParams params) {
    // The parameters are moved because this is their last use, so they must not be read after this
    // call.
    return reply_with(scope.engine().dispatch_batch(generator_card_id, workflow_id, std::move(params)));
}

CommandReply retry_result_card(CommandScope& scope, std::string result_card_id) {
    return reply_with(scope.engine().retry_result_card(result_card_id));
}

}  // namespace lumacrest::commands
