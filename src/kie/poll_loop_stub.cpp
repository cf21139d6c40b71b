// Stands in for the poll loop until it exists: marks the attempt as polled and lets it go.

#include "kie/generation_orchestrator.h"

namespace lumacrest {

void GenerationOrchestrator::poll_until_settled(std::string job_id, std::string /*task_id*/, std::string /*api_key*/,
                                                std::int64_t attempt, bool /*task_id_stored*/) {
    if (enter_poll(job_id, attempt)) leave_poll(job_id, attempt);
}

}  // namespace lumacrest
