/*
 * Drives a generation job through the store to a recorded failure, and reads a job and its card
 * back for checking. The dispatch appends a batch, optionally records progress with a remote task
 * id, records the failure and then reads the job again, so callers get the stored state rather
 * than the one the append returned.
 */
#include "support/engine/failed_jobs.h"

#include "support/assertions.h"
#include "workspace/vocabulary.h"

namespace lumacrest::test {

LedgerEntry dispatch_failed_job(WorkspaceStore& store, const GeneratorCard& card, std::string_view code,
                                const std::optional<std::string>& task_id) {
    const auto appended = store.append_generation_batch({.generator_card_id = card.id,
                                                         .workflow_id = card.workflow_id,
                                                         .requires_persona = card.params.persona_image_path.has_value(),
                                                         .quality_tier = "2K",
                                                         .bound_model = "gpt-image-2-6/sunburst-image-to-image",
                                                         .resolution = "2K",
                                                         .prompt_snapshot = "cover prompt",
                                                         .params = card.params,
                                                         .aspect_ratios = {"3:4"}});
    EXPECT_OK(appended);
    if (!appended) return {};
    // The batch asks for one aspect ratio, so its first entry is the job to fail.
    const GenerationJobRecord& job = appended->entries.front().job;
    if (task_id) EXPECT_OK(store.record_job_progress(job.id, job.attempt_seq, kStatusGenerating, task_id));
    const auto failed = store.record_job_failed(job.id, job.attempt_seq, code, "failed for the test");
    EXPECT_OK(failed);
    const StoredJob stored = read_job(store, appended->entries.front());
    EXPECT_TRUE(stored.card.has_value());
    return {stored.job, stored.card.value_or(ResultCard{})};
}

StoredJob read_job(WorkspaceStore& store, const LedgerEntry& entry) {
    const auto job = store.get_job_record(entry.job.id);
    EXPECT_OK(job);
    EXPECT_TRUE(job && *job) << "job " << entry.job.id;
    // After a failed or empty lookup a default record stands in, so nothing absent is dereferenced
    // and the test can go on to report.
    StoredJob stored{job && *job ? **job : GenerationJobRecord{}, std::nullopt};
    // Only NotFound counts as a deleted card; another error fails the test instead of passing for
    // a deletion.
    if (auto card = store.get_result_card(entry.card.id))
        stored.card = std::move(*card);
    else
        EXPECT_EQ(card.error().kind(), ErrorKind::NotFound) << card.error().debug_string();
    return stored;
}

}  // namespace lumacrest::test
