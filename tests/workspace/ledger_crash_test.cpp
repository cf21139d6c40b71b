// A process that dispatches batches and records job steps is killed at random moments. Each time
// the data root opens again, the database passes its integrity check, and after the start-up
// reconciliation no job is left unfinished and every result card agrees with its job.
#include "workspace/ledger_fixture.h"

#include <csignal>
#include <random>
#include <sys/types.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace lumacrest::test {
namespace {

constexpr int kKills = 20;
constexpr const char* kRatios[] = {"3:4", "9:16", "16:9", "4:3"};

// Exit codes of a writer that stopped on its own, which the test reports.
enum WriterExit { kOpenFailed = 3, kWriteFailed = 4 };

void must(bool ok) {
    if (!ok) _exit(kWriteFailed);
}

// The writer's loop, in the forked child: it opens its own store, says through the pipe when its
// first batch is stored and then writes until it is killed. It never returns into the test program.
[[noreturn]] void run_writer(const std::filesystem::path& root, const std::string& generator_id, int ready_fd,
                             std::uint32_t seed) {
    auto opened = WorkspaceStore::open(root);
    if (!opened) _exit(kOpenFailed);
    WorkspaceStore& store = **opened;

    std::mt19937 random(seed);
    for (int round = 0;; ++round) {
        std::vector<std::string> ratios;
        for (std::uint32_t n = 1 + random() % 3; n > 0; --n) ratios.push_back(kRatios[random() % 4]);
        const auto batch = store.append_generation_batch(dispatch_of(generator_id, ratios));
        must(batch.has_value());
        if (round == 0) {
            const char ready = 1;
            must(write(ready_fd, &ready, 1) == 1);
            close(ready_fd);
        }
        for (const auto& [job, card] : batch->entries) {
            must(store.record_job_progress(job.id, 1, "uploading", std::nullopt).has_value());
            if (random() % 4 == 0) continue;  // left uploading
            must(store.record_job_progress(job.id, 1, "generating", "task_" + job.id).has_value());
            switch (random() % 4) {
            case 0:
                must(store.record_job_succeeded(job.id, 1, "/covers/" + job.id + ".png", std::nullopt).has_value());
                break;
            case 1: must(store.record_job_failed(job.id, 1, "TASK_FAILED", "生成失败").has_value()); break;
            case 2: must(store.record_job_failed(job.id, 1, "NETWORK_RETRYABLE", "网络中断").has_value()); break;
            default: break;  // left generating
            }
        }
        if (round % 3 != 2) continue;
        // Claims and their follow-up writes, as a resume would make them.
        const auto swept = store.claim_recoverable_network_jobs(false);
        must(swept.has_value());
        for (const auto& claimed : *swept)
            must(store.record_job_succeeded(claimed.job.id, claimed.job.attempt_seq, "/covers/r.png", "导出失败")
                     .has_value());
        for (const auto& [job, card] : batch->entries) {
            const auto claim = store.claim_retry_attempt(card.id);
            if (!claim) continue;  // not failed
            const auto& retried = std::visit([](const auto& c) -> const GenerationJobRecord& { return c.job; }, *claim);
            must(store.record_job_progress(retried.id, retried.attempt_seq, "uploading", std::nullopt).has_value());
        }
    }
}

class LedgerCrash : public ::testing::Test {
protected:
    std::shared_ptr<WorkspaceStore> open_store() {
        auto opened = WorkspaceStore::open(root());
        EXPECT_TRUE(opened.has_value()) << opened.error().to_string();
        return opened.value_or(nullptr);
    }
    std::filesystem::path root() const { return m_dir.path() / "data"; }

    TempDir m_dir;
};

TEST_F(LedgerCrash, KilledWriterLeavesALedgerThatReconciles) {
    std::string generator_id;
    {
        auto store = open_store();
        ASSERT_TRUE(store);
        const auto project = store->create_project("崩溃");
        ASSERT_OK(project);
        const auto card = store->create_generator_card(
            {project->project.id, std::string(kRecreateWorkflowId), 80.0, 80.0, {}, std::nullopt});
        ASSERT_OK(card);
        generator_id = card->id;
    }  // the child opens the data root itself, so this process must not hold it

    std::mt19937 random(20240611);
    for (int kill_number = 0; kill_number < kKills; ++kill_number) {
        SCOPED_TRACE(kill_number);
        int ready[2];
        ASSERT_EQ(pipe(ready), 0);
        const std::uint32_t seed = random();
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(ready[0]);
            run_writer(root(), generator_id, ready[1], seed);
        }
        close(ready[1]);
        char byte = 0;
        const bool started = read(ready[0], &byte, 1) == 1;
        close(ready[0]);
        if (started) std::this_thread::sleep_for(std::chrono::microseconds(random() % 40'000));
        kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
            << "the writer stopped by itself with exit code " << (WIFEXITED(status) ? WEXITSTATUS(status) : -1);

        auto store = open_store();
        ASSERT_TRUE(store);
        EXPECT_EQ(query_text(*store, "PRAGMA integrity_check"), "ok");
        ASSERT_OK(store->reconcile_startup_jobs());
        EXPECT_EQ(query_int(*store,
                            "SELECT COUNT(*) FROM generation_jobs "
                            "WHERE status NOT IN ('succeeded', 'failed')"),
                  0);
        // Interrupted means no task was created; a retryable failure always has its task.
        EXPECT_EQ(query_int(*store,
                            "SELECT COUNT(*) FROM generation_jobs WHERE status = 'failed' AND NOT ("
                            "(error_code = 'INTERRUPTED' AND COALESCE(task_id, '') = '') OR "
                            "(error_code = 'NETWORK_RETRYABLE' AND COALESCE(task_id, '') != '') OR "
                            "error_code = 'TASK_FAILED')"),
                  0);
        EXPECT_EQ(query_int(*store,
                            "SELECT COUNT(*) FROM result_cards r LEFT JOIN generation_jobs j ON j.id = r.job_id "
                            "WHERE j.id IS NULL OR r.attempt_seq != j.attempt_seq OR r.status != j.status "
                            "OR r.task_id IS NOT j.task_id OR r.error_code IS NOT j.error_code "
                            "OR r.error_message IS NOT j.error_message OR r.history_cover_id IS NOT j.history_cover_id "
                            "OR r.local_file_path IS NOT j.local_file_path"),
                  0);
        // A dispatch is whole: as many jobs as cards, and a success always has its cover.
        EXPECT_EQ(query_int(*store,
                            "SELECT COUNT(*) FROM generation_batches b WHERE "
                            "(SELECT COUNT(*) FROM generation_jobs j WHERE j.batch_id = b.id) != "
                            "(SELECT COUNT(*) FROM result_cards r WHERE r.batch_id = b.id) "
                            "OR NOT EXISTS (SELECT 1 FROM generation_jobs j WHERE j.batch_id = b.id)"),
                  0);
        EXPECT_EQ(query_int(*store,
                            "SELECT COUNT(*) FROM generation_jobs j WHERE status = 'succeeded' AND NOT EXISTS "
                            "(SELECT 1 FROM history_covers h WHERE h.id = j.history_cover_id)"),
                  0);
    }
    auto store = open_store();
    ASSERT_TRUE(store);
    // Each writer stored at least its first batch before it was killed.
    EXPECT_GE(query_int(*store, "SELECT COUNT(*) FROM generation_batches"), kKills);
}

}  // namespace
}  // namespace lumacrest::test
