#include "kie/generation_orchestrator.h"

// Stand-ins until the job runner and the poll loop are in place: a job task does nothing, and a
// poll only marks its attempt as polled for as long as it runs.

namespace lumacrest {

void GenerationOrchestrator::submit_and_poll_job(GenerationJobRecord, std::string) {}

void GenerationOrchestrator::poll_until_settled(std::string job_id, std::string, std::string, std::int64_t attempt,
                                                bool) {
    if (!enter_poll(job_id, attempt)) return;
    leave_poll(job_id, attempt);
}

}  // namespace lumacrest
