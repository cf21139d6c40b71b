#include "app/card_deletions.h"

namespace lumacrest::commands {

namespace {

// The sweep reads the secret store, so it runs as a task of its own rather than on the window's
// thread; whatever it finds or fails at, the deletion stands.
template <typename T>
CommandReply then_resume_orphans(CommandScope& scope, Result<T> deleted) {
    if (deleted) scope.engine().resume_recoverable_network_jobs_in_background(true);
    return reply_with(std::move(deleted));
}

}  // namespace

CommandReply delete_project(CommandScope& scope, std::string project_id) {
    return then_resume_orphans(scope, scope.store().delete_project(project_id));
}

CommandReply delete_generator_card(CommandScope& scope, std::string card_id) {
    return then_resume_orphans(scope, scope.store().delete_generator_card(card_id));
}

CommandReply delete_result_card(CommandScope& scope, std::string result_card_id) {
    return then_resume_orphans(scope, scope.store().delete_result_card(result_card_id));
}

}  // namespace lumacrest::commands
