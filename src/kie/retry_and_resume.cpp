#include "kie/generation_orchestrator.h"

#include <utility>
#include <variant>

// Starting failed jobs again. A job whose remote task exists and failed on the studio's side is
// polled again under a new attempt, never submitted again, so the user is not charged twice; any
// other failed job is run again from the upload. The claims of the store pick the way and raise
// the attempt, which silences every task still running for the old one.

namespace lumacrest {

void GenerationOrchestrator::spawn_poll(std::string job_id, std::string task_id, std::string api_key,
                                        std::int64_t attempt) {
    spawn([job_id = std::move(job_id), task_id = std::move(task_id), api_key = std::move(api_key),
           attempt](GenerationOrchestrator& engine) mutable {
        engine.poll_until_settled(std::move(job_id), std::move(task_id), std::move(api_key), attempt);
    });
}

Result<ResultCard> GenerationOrchestrator::retry_result_card(std::string_view result_card_id) {
    const std::string api_key = TRY(require_api_key());
    RetryClaim claim = TRY(m_store->claim_retry_attempt(result_card_id));

    // The claimed card is announced before the task starts and before the reply.
    if (auto* resumed = std::get_if<ResumePolling>(&claim)) {
        m_event_sink->on_result_card_updated(resumed->card);
        spawn_poll(resumed->job.id, resumed->task_id, api_key, resumed->job.attempt_seq);
        return std::move(resumed->card);
    }
    auto& resubmitted = std::get<Resubmit>(claim);
    m_event_sink->on_result_card_updated(resubmitted.card);
    spawn([job = std::move(resubmitted.job), api_key](GenerationOrchestrator& engine) mutable {
        engine.submit_and_poll_job(std::move(job), std::move(api_key));
    });
    return std::move(resubmitted.card);
}

Result<std::size_t> GenerationOrchestrator::resume_recoverable_network_jobs(bool only_orphans) {
    // Without a usable key (none, a blank one, a vault that cannot be reached) the jobs stay
    // failed until a key is saved, which sweeps again.
    const auto api_key = require_api_key();
    if (!api_key) return 0;

    const std::vector<ClaimedJob> claimed = TRY(m_store->claim_recoverable_network_jobs(only_orphans));
    std::size_t started = 0;
    for (const auto& [job, card] : claimed) {
        if (card) m_event_sink->on_result_card_updated(*card);
        if (!job.task_id || job.task_id->empty()) continue;
        spawn_poll(job.id, *job.task_id, *api_key, job.attempt_seq);
        ++started;
    }
    return started;
}

void GenerationOrchestrator::resume_recoverable_network_jobs_in_background(bool only_orphans) {
    spawn([only_orphans](GenerationOrchestrator& engine) {
        // No one waits for the sweep; a failed claim leaves the jobs for the next one.
        static_cast<void>(engine.resume_recoverable_network_jobs(only_orphans));
    });
}

}  // namespace lumacrest
