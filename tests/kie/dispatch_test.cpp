/*
 * Drives dispatch_batch on the engine that EngineTest builds and checks the outcome in the reply,
 * in the rows of the store and in the number of jobs spawned on the runtime. The successful cases
 * compare the reply with what was saved. The failing ones check that no batch, job or spawn is
 * left behind, and three of them also that the card's dispatch lock can be taken again. Two cases
 * use extra threads to show that dispatches of one card queue up while another card goes ahead.
 * The last suite damages the database first, so that the failure falls after the card was saved.
 */
#include "kie/generation_orchestrator.h"

#include "support/engine/engine_fixture.h"
#include "workspace/vocabulary.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <barrier>
#include <thread>

namespace lumacrest::test {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

class Dispatch : public EngineTest {
protected:
    // The parameters travel apart from the card, so a test can send changed ones and still compare
    // the stored card with the untouched value it holds.
    Result<DispatchBatchResponse> dispatch(const GeneratorCard& card, const GeneratorCardParams& params) {
        return engine->dispatch_batch(card.id, card.workflow_id, params);
    }
    std::int64_t batch_count() { return query_int(*store, "SELECT COUNT(*) FROM generation_batches"); }
    std::int64_t job_count() { return query_int(*store, "SELECT COUNT(*) FROM generation_jobs"); }

    // The card lock is free again: a failed dispatch must not keep it.
    void expect_card_lock_free(const GeneratorCard& card) {
        // try_lock does not block, so a lock that was kept fails the test instead of hanging it.
        // The assertion leaves this helper when it fails, so unlock runs only if the lock was
        // really taken.
        const auto lock = engine->lock_for_generator_dispatch(card.id);
        ASSERT_TRUE(lock->try_lock());
        lock->unlock();
    }

    // Nothing of a batch was written and no job was started.
    void expect_no_batch() {
        EXPECT_EQ(batch_count(), 0);
        EXPECT_EQ(job_count(), 0);
        EXPECT_EQ(runtime->spawned(), 0u);
    }
};

TEST_F(Dispatch, WithoutAKeyNothingIsWrittenAndTheCardStays) {
    const GeneratorCard card = make_card();
    // The fixture starts with a key in the vault, so it has to be removed here.
    ASSERT_OK(memory_vault.vault()->delete_secret(kApiKeyAccount));
    GeneratorCardParams changed = card.params;
    // Saving the card before the key check would store this title, and the comparison with the
    // original card below would fail.
    changed.main_title = "新的标题";

    const auto reply = dispatch(card, changed);
    ASSERT_FALSE(reply);
    EXPECT_EQ(reply.error().wire_code(), "API_KEY_MISSING");
    EXPECT_EQ(reply.error().to_string(), kMissingApiKeyMessage);
    EXPECT_EQ(store->get_generator_card(card.id), Result<GeneratorCard>(card));
    expect_no_batch();
}

TEST_F(Dispatch, TwoRatiosGiveOneBatchWithTwoJobsAndCardsInRatioOrder) {
    const GeneratorCard card = make_card();
    GeneratorCardParams params = card.params;
    params.aspect_ratios = {"3:4", "16:9"};

    const auto reply = dispatch(card, params);
    ASSERT_OK(reply);
    ASSERT_EQ(reply->result_cards.size(), 2u);
    EXPECT_EQ(reply->result_cards[0].aspect_ratio, "3:4");
    EXPECT_EQ(reply->result_cards[1].aspect_ratio, "16:9");
    for (const auto& result : reply->result_cards) {
        EXPECT_EQ(result.batch_id, reply->batch.id);
        EXPECT_EQ(result.status, kStatusQueued);
    }
    EXPECT_EQ(batch_count(), 1);
    EXPECT_EQ(job_count(), 2);
    EXPECT_EQ(runtime->spawned(), 2u);
    // The snapshot is compiled for the card's first ratio.
    EXPECT_THAT(reply->batch.prompt_snapshot, HasSubstr("Create a high-CTR 3:4 short-video cover"));
    // The card remembers its ratios as the user's preferred ones.
    const auto settings = store->get_settings();
    ASSERT_OK(settings);
    EXPECT_EQ(settings->preferred_ratios, params.aspect_ratios);

    const std::string json = to_json_text(*reply);
    // Comparing the text itself also fixes the order of the fields, batch before resultCards and
    // id first in each, which a comparison of parsed JSON would not notice.
    EXPECT_TRUE(json.starts_with(R"({"batch":{"id":)")) << json;
    EXPECT_THAT(json, HasSubstr(R"(},"resultCards":[{"id":)"));

    // Every job runs with the key that was checked (a result download carries none).
    ASSERT_TRUE(wait_until_idle());
    // The jobs run in the background, so the recorded calls are complete only after the wait
    // above.
    EXPECT_EQ(gateway->count(GatewayCall::CreateTask), 2u);
    for (const auto& call : gateway->calls()) {
        if (call.call == GatewayCall::Download) continue;
        EXPECT_EQ(call.api_key, kTestApiKey);
    }
}

TEST_F(Dispatch, ABlankModelIsSavedAsTheDefaultModel) {
    const GeneratorCard card = make_card();
    GeneratorCardParams params = card.params;
    // A space and a tab rather than an empty string: text of nothing but whitespace has to count
    // as blank too.
    params.model_id = " \t";

    const auto reply = dispatch(card, params);
    ASSERT_OK(reply);
    EXPECT_EQ(reply->batch.bound_model, kDefaultModelId);
    EXPECT_EQ(reply->batch.params_snapshot.model_id, kDefaultModelId);
    const auto saved = store->get_generator_card(card.id);
    ASSERT_OK(saved);
    EXPECT_EQ(saved->params.model_id, kDefaultModelId);
    const auto job = store->get_job_record(reply->result_cards.at(0).job_id);
    ASSERT_OK(job);
    // The read can succeed and still find no row, so the Result and the optional inside it are
    // checked separately before the double dereference.
    ASSERT_TRUE(job->has_value());
    EXPECT_EQ((*job)->bound_model, kDefaultModelId);
}

// The numbers follow the order of the images: the reference is Image 1, so the logo is Image 2
// without a portrait. When the portrait is included it takes Image 2 and the logo moves to Image
// 3.
TEST_F(Dispatch, LogoReferencesAreNumberedAfterTheReferenceAndTheIncludedPortrait) {
    struct Case {
        const char* name;
        bool persona_workflow;
        const char* logo_ref;
    };
    // The retitle workflow leaves the portrait out even when the parameters name one.
    const Case cases[] = {
        {"workflow without a portrait", false, "Image 2 (official «Claude» product logo)"},
        {"workflow with a portrait", true, "Image 3 (official «Claude» product logo)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const GeneratorCard card = make_card(c.persona_workflow);
        GeneratorCardParams params = card.params;
        params.persona_image_path = portrait;
        params.main_title = "Claude 上手教程";

        const auto reply = dispatch(card, params);
        ASSERT_OK(reply);
        EXPECT_THAT(reply->batch.prompt_snapshot, HasSubstr(c.logo_ref));
        EXPECT_EQ(reply->batch.requires_persona, c.persona_workflow);
    }
}

TEST_F(Dispatch, ConcurrentDispatchesOfOneCardRunOneAfterTheOther) {
    const GeneratorCard card = make_card();
    constexpr int kDispatches = 4;
    // Holds each thread until all four have arrived, so that the dispatches really compete for the
    // card.
    std::barrier start(kDispatches);
    // A slot that no thread fills keeps this error and fails the check below. Each thread writes
    // only its own slot and the vector never grows, so the slots need no lock.
    std::vector<Result<DispatchBatchResponse>> replies(kDispatches, fail(StudioError::storage("not run")));
    {
        // The threads join when this scope ends, so the replies are read only after every dispatch
        // has finished.
        std::vector<std::jthread> threads;
        for (int i = 0; i < kDispatches; ++i) {
            threads.emplace_back([&, i] {
                GeneratorCardParams params = card.params;
                params.main_title = "标题 " + std::to_string(i);
                start.arrive_and_wait();
                replies[i] = dispatch(card, params);
            });
        }
    }
    std::vector<std::int64_t> indexes;
    const DispatchBatchResponse* last = nullptr;
    for (const auto& reply : replies) {
        ASSERT_OK(reply);
        indexes.push_back(reply->batch.batch_index);
        // Threads finish in no fixed order, so the latest dispatch is found by its batch index and
        // not by its place in the vector.
        if (!last || reply->batch.batch_index > last->batch.batch_index) last = &*reply;
    }
    std::ranges::sort(indexes);
    // Two dispatches reading the same last index would show up here as a duplicate.
    EXPECT_EQ(indexes, (std::vector<std::int64_t>{1, 2, 3, 4}));
    // Saving the card and appending its batch are one step: the card holds what the latest batch sent.
    const auto saved = store->get_generator_card(card.id);
    ASSERT_OK(saved);
    EXPECT_EQ(saved->params, last->batch.params_snapshot);
}

TEST_F(Dispatch, ADispatchWaitsOnlyForItsOwnCard) {
    const GeneratorCard held_card = make_card();
    const GeneratorCard other_card = make_card();
    const auto lock = engine->lock_for_generator_dispatch(held_card.id);
    std::unique_lock held(*lock);
    // Runs on this thread while the other card's lock is held; a lock common to all cards would
    // block here for good.
    EXPECT_OK(dispatch(other_card, other_card.params));

    std::jthread waiting([&] { EXPECT_OK(dispatch(held_card, held_card.params)); });
    // While the lock is held the count has to be zero, whether or not the thread has reached the
    // lock yet.
    EXPECT_EQ(query_int(*store, "SELECT COUNT(*) FROM generation_batches WHERE generator_card_id = ?1", held_card.id),
              0);
    // Unlocking has to come before the join, since the thread cannot finish while this lock is
    // held.
    held.unlock();
    waiting.join();
    EXPECT_EQ(batch_count(), 2);
}

TEST_F(Dispatch, AValidationFailureLeavesTheCardUnchanged) {
    const GeneratorCard card = make_card();
    GeneratorCardParams params = card.params;
    params.main_title = "改过的标题";
    // Only the empty ratio list is invalid. The new title is there to reveal a save that happens
    // before validation.
    params.aspect_ratios = {};

    const auto reply = dispatch(card, params);
    ASSERT_FALSE(reply);
    EXPECT_EQ(reply.error(), StudioError::validation("请至少勾选 1 个目标封面比例"));
    EXPECT_EQ(store->get_generator_card(card.id), Result<GeneratorCard>(card));
    expect_no_batch();
    expect_card_lock_free(card);
}

TEST_F(Dispatch, ADeletedCardIsNotFoundAndWritesNothing) {
    const GeneratorCard card = make_card();
    ASSERT_OK(store->delete_generator_card(card.id));
    const auto reply = dispatch(card, card.params);
    ASSERT_FALSE(reply);
    EXPECT_EQ(reply.error().kind(), ErrorKind::NotFound);
    expect_no_batch();
    // The lock is looked up by id alone, so it can be checked although the card is gone.
    expect_card_lock_free(card);
}

// A failure after the card was saved keeps the saved parameters and writes no batch.
class DispatchAfterSaving : public Dispatch, public ::testing::WithParamInterface<const char*> {};

TEST_P(DispatchAfterSaving, FailsWithStorageAndKeepsTheCardSaved) {
    const GeneratorCard card = make_card();
    // The parameter is an SQL statement. It runs after make_card, so the setup is unaffected and
    // only the dispatch meets the fault.
    run_sql(*store, GetParam());
    GeneratorCardParams params = card.params;
    params.main_title = "保存下来的标题";

    const auto reply = dispatch(card, params);
    ASSERT_FALSE(reply);
    EXPECT_EQ(reply.error().kind(), ErrorKind::Storage);
    const auto saved = store->get_generator_card(card.id);
    ASSERT_OK(saved);
    // Finding the new title proves that the save came before the failure and was not rolled back
    // with it.
    EXPECT_EQ(saved->params.main_title, "保存下来的标题");
    expect_no_batch();
    expect_card_lock_free(card);
}

// The trigger fails the insert of the batch itself, and 'disk full' is merely its message text.
// The dropped table fails an earlier read, between saving the card and writing the batch.
INSTANTIATE_TEST_SUITE_P(
    Faults, DispatchAfterSaving,
    ::testing::Values(
        // The ledger refuses the batch.
        "CREATE TRIGGER refuse_batches BEFORE INSERT ON generation_batches BEGIN SELECT RAISE(ABORT, 'disk full'); END",
        // The logo library cannot be read: the task is never sent without the logos the user picked.
        "DROP TABLE product_logos"));

}  // namespace
}  // namespace lumacrest::test
