/*
 * Deletes cards and projects through commands and checks what then happens to generation jobs left
 * without a result card. Such a job, if it failed on the network after its remote task was
 * created, is polled again in the background, and its cover goes to the history. The tests build
 * failed jobs in the store, call a deletion, wait for the runtime to become idle and only then
 * read the job and the gateway's recorded calls. Taking up jobs needs a readable API key and a
 * deletion that succeeded; without these the jobs stay as they were.
 */
#include "app_fixture.h"

#include "support/engine/failed_jobs.h"
#include "workspace/vocabulary.h"

namespace lumacrest::test {
namespace {

// The helpers look at the two places where a resumed job leaves traces: the history table and the
// calls recorded by the gateway.
class CardDeletions : public AppTest {
protected:
    // A job of the card that failed on the network after its remote task was created.
    LedgerEntry interrupted_job(const GeneratorCard& card, std::string task_id = "task-remote-1") {
        // The task id is what makes the job worth polling; the test below that leaves it out gets
        // a job that stays failed.
        return dispatch_failed_job(*store, card, "NETWORK_RETRYABLE", task_id);
    }

    std::int64_t history_covers() { return query_int(*store, "SELECT COUNT(*) FROM history_covers"); }

    std::vector<std::string> queried_tasks() {
        std::vector<std::string> tasks;
        // Keeps the order of the calls and does not remove duplicates, so a comparison with a list
        // also proves how often a task was queried.
        for (const auto& recorded : gateway->calls())
            if (recorded.call == GatewayCall::QueryTask) tasks.push_back(recorded.subject);
        return tasks;
    }
};

// The same scenario for different commands. The argument builder gets both cards because the
// commands name the job's card by different ids: its project, its generator card or the result
// card itself.
struct DeletionCase {
    const char* command;
    // The arguments that delete the job's card, from the card and the job's result card.
    std::function<Json(const GeneratorCard&, const ResultCard&)> args;
};

// Each of these removes the result card, two of them by deleting something it belongs to.
const DeletionCase kDeletions[] = {
    {"delete_project",
     [](const GeneratorCard& card, const ResultCard&) {
         return Json{{"projectId", card.project_id}};
     }},
    {"delete_generator_card",
     [](const GeneratorCard& card, const ResultCard&) {
         return Json{{"cardId", card.id}};
     }},
    {"delete_result_card",
     [](const GeneratorCard&, const ResultCard& result) {
         return Json{{"resultCardId", result.id}};
     }},
};

// Runs the full path once per command: fail a job, delete its card, let the engine finish, then
// read the outcome.
TEST_F(CardDeletions, AJobThatLostItsCardIsPolledAgainAndItsCoverReachesTheHistory) {
    store_api_key();
    for (const DeletionCase& c : kDeletions) {
        SCOPED_TRACE(c.command);
        // A new card per round, since the command of the previous round has deleted what its job
        // belonged to.
        const GeneratorCard card = make_card();
        // The task id carries the command's name, for example task-delete_project, so the last
        // query can be matched to its round.
        const LedgerEntry orphan = interrupted_job(card, std::string("task-") + c.command);
        const std::int64_t covers_before = history_covers();

        const CallAnswer answer = call(c.command, c.args(card, orphan.card));
        ASSERT_TRUE(answer.outcome.ok) << answer.outcome.json;
        // delete_project answers with the projects that remain, the other two with null.
        const bool lists_projects = std::string_view(c.command) == "delete_project";
        EXPECT_EQ(answer.outcome.json, lists_projects ? to_json_text(*store->list_projects()) : "null");
        // The command replies before the resumed job is done, so reading the job without waiting
        // could still find it failed.
        ASSERT_TRUE(runtime->wait_until_idle());

        // The task already paid for is queried, never submitted again; the cover has no card left
        // to show it, so it goes to the history alone.
        const StoredJob job = read_job(*store, orphan);
        EXPECT_FALSE(job.card.has_value());
        EXPECT_EQ(job.job.status, kStatusSucceeded);
        // Taking the job up again counts as one further attempt of the same job, not as a new job.
        EXPECT_EQ(job.job.attempt_seq, orphan.job.attempt_seq + 1);
        EXPECT_EQ(history_covers(), covers_before + 1);
        EXPECT_EQ(queried_tasks().back(), std::string("task-") + c.command);
    }
    // Counted after the loop, so it covers the three rounds together.
    EXPECT_EQ(gateway->count(GatewayCall::CreateTask), 0u);
    EXPECT_EQ(gateway->count(GatewayCall::Upload), 0u);
}

// Sets three failed jobs side by side that differ in one condition each: one keeps its card, one
// lost it, and one lost it but has no remote task. Only the second may change.
TEST_F(CardDeletions, OnlyJobsWithoutACardAreTakenUp) {
    store_api_key();
    const GeneratorCard kept_card = make_card();
    const LedgerEntry still_shown = interrupted_job(kept_card, "task-kept");
    const GeneratorCard deleted_card = make_card();
    const LedgerEntry orphan = interrupted_job(deleted_card, "task-orphan");
    // No task was created for this one: there is nothing to poll.
    const LedgerEntry never_sent = dispatch_failed_job(*store, deleted_card, "NETWORK_RETRYABLE");

    EXPECT_EQ(call("delete_generator_card", {{"cardId", deleted_card.id}}).outcome, (CommandOutcome{true, "null"}));
    ASSERT_TRUE(runtime->wait_until_idle());
    // Comparing the whole list shows that task-orphan was queried once and task-kept not at all.
    EXPECT_EQ(queried_tasks(), std::vector<std::string>{"task-orphan"});
    EXPECT_EQ(read_job(*store, orphan).job.status, kStatusSucceeded);
    // The job is compared as a whole, so even a changed attempt number or timestamp in it would
    // fail.
    EXPECT_EQ(read_job(*store, still_shown).job, still_shown.job);
    EXPECT_EQ(read_job(*store, never_sent).job.status, kStatusFailed);
}

// Resuming does not depend on whether the command deleted something. The orphan here was there
// before the calls, and an id without a match still leads to it being taken up.
TEST_F(CardDeletions, IdsThatNameNothingDeleteNothingAndStillTakeUpOrphans) {
    store_api_key();
    const GeneratorCard card = make_card();
    const LedgerEntry orphan = interrupted_job(card);
    // Its card went earlier, by a deletion whose resume found no key at the time.
    ASSERT_OK(store->delete_result_card(orphan.card.id));
    const auto projects_before = store->list_projects();
    ASSERT_OK(projects_before);

    EXPECT_EQ(call("delete_result_card", {{"resultCardId", "rc_none"}}).outcome, (CommandOutcome{true, "null"}));
    EXPECT_EQ(call("delete_generator_card", {{"cardId", "gen_none"}}).outcome, (CommandOutcome{true, "null"}));
    EXPECT_EQ(call("delete_project", {{"projectId", "proj_none"}}).outcome,
              (CommandOutcome{true, to_json_text(*projects_before)}));
    ASSERT_TRUE(runtime->wait_until_idle());
    EXPECT_EQ(read_job(*store, orphan).job.status, kStatusSucceeded);
    EXPECT_TRUE(store->get_generator_card(card.id).has_value());
}

// Two ways of having no key, one after the other in the same store. The job from the first half
// stays an orphan, so the second half again has something that could be taken up.
TEST_F(CardDeletions, WithoutAKeyOrWithAFailingSecretStoreTheDeletionStandsAndNothingIsTakenUp) {
    const GeneratorCard without_key = make_card();
    const LedgerEntry waiting = interrupted_job(without_key);
    EXPECT_EQ(call("delete_generator_card", {{"cardId", without_key.id}}).outcome, (CommandOutcome{true, "null"}));
    ASSERT_TRUE(runtime->wait_until_idle());
    EXPECT_EQ(read_job(*store, waiting).job, waiting.job);

    store_api_key();
    // The key is stored but cannot be read, which must not turn the deletion into an error.
    memory_vault.driver()->fail_calls(KeyringCall::Get, "the keyring is locked");
    const GeneratorCard card = make_card();
    EXPECT_EQ(call("delete_generator_card", {{"cardId", card.id}}).outcome, (CommandOutcome{true, "null"}));
    ASSERT_TRUE(runtime->wait_until_idle());
    EXPECT_EQ(store->get_generator_card(card.id).error().kind(), ErrorKind::NotFound);
    EXPECT_EQ(read_job(*store, waiting).job, waiting.job);
    // Covers both halves: the gateway was not called in any way, not even for a query.
    EXPECT_TRUE(gateway->calls().empty());
}

// The orphan is prepared beforehand so that a resume would have work to do; its unchanged failure
// shows that none was started.
TEST_F(CardDeletions, AFailedDeletionRepliesItsErrorAndTakesUpNothing) {
    store_api_key();
    const GeneratorCard card = make_card();
    const LedgerEntry orphan = interrupted_job(card);
    ASSERT_OK(store->delete_result_card(orphan.card.id));
    // Makes SQLite abort the delete, and the trigger's message then appears in the reply behind
    // the storage prefix.
    run_sql(*store,
            "CREATE TRIGGER refuse_deletion BEFORE DELETE ON generator_cards BEGIN "
            "SELECT RAISE(ABORT, 'refused for the test'); END");
    const CommandOutcome outcome = call("delete_generator_card", {{"cardId", card.id}}).outcome;
    EXPECT_EQ(outcome, failed_with("STORAGE_ERROR", "本地存储读写异常：refused for the test"));
    ASSERT_TRUE(runtime->wait_until_idle());
    EXPECT_EQ(read_job(*store, orphan).job.status, kStatusFailed);
}

// The store is not left without a project. The id is compared as well, because the replacement
// could otherwise be the old project still in place.
TEST_F(CardDeletions, DeletingTheOnlyProjectLeavesANewDefaultOne) {
    const auto projects = store->list_projects();
    ASSERT_OK(projects);
    ASSERT_EQ(projects->size(), 1u);
    const Json remaining = reply("delete_project", {{"projectId", projects->front().id}});
    ASSERT_EQ(remaining.size(), 1u);
    EXPECT_EQ(remaining[0]["name"], "默认爆款封面画布");
    EXPECT_NE(remaining[0]["id"], projects->front().id);
}

TEST_F(CardDeletions, TheSecretStoreIsReadOffTheCallingThread) {
    store_api_key();
    auto recording = std::make_shared<ThreadRecordingVault>(memory_vault.vault());
    OrchestratorOptions options;
    // The new engine must share the fixture's runtime, or the wait below would watch a runtime
    // that has none of this engine's work.
    options.runtime = runtime;
    auto recorded_engine =
        GenerationOrchestrator::create(store, recording, gateway, sink, source_resource_root(), std::move(options));
    ASSERT_OK(recorded_engine);
    state->orchestrator = *recorded_engine;
    const GeneratorCard card = make_card();
    reply("delete_generator_card", {{"cardId", card.id}});
    ASSERT_TRUE(runtime->wait_until_idle());
    // The default id would mean that the vault was not read at all, in which case the comparison
    // with the calling thread proves nothing.
    EXPECT_NE(recording->reader(), std::thread::id());
    EXPECT_NE(recording->reader(), std::this_thread::get_id());
}

}  // namespace
}  // namespace lumacrest::test
