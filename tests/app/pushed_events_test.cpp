/*
 * Checks the way engine events travel to the window: a sink turns cards and covers into a name
 * plus a JSON text, and a queue holds these until take_all hands them over. The queue tests look
 * at when the wake callback fires, which names are refused and what order survives concurrent
 * pushes. The sink tests compare the payload text exactly, and the last test runs a whole
 * generation job and examines what ended up in the queue.
 */
#include "app/pushed_events.h"
#include "app/shell_event_sink.h"

#include "support/engine/engine_fixture.h"
#include "util/json.h"

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <thread>
#include <vector>

namespace lumacrest::test {
namespace {

// The four marks are ':', '/', '-' and '_'. A dot, a space, a quote, a semicolon, letters outside
// ASCII and the empty name must all be refused.
TEST(EventNames, AreLettersDigitsAndFourMarks) {
    for (const std::string_view name :
         {"generation://card-updated", "generation://history-cover-added", "lumacrest://native-file-drop", "a_1:B"})
        EXPECT_TRUE(is_valid_event_name(name)) << name;
    for (const std::string_view name : {"", "has space", "dot.name", "quote\"", "卡片", "semi;colon"})
        EXPECT_FALSE(is_valid_event_name(name)) << name;
}

TEST(EventQueue, WakesOnlyWhenItStopsBeingEmpty) {
    int wakes = 0;
    EventQueue queue([&] { ++wakes; });
    // The wake counts but does not drain, so the queue stays non-empty through all three pushes
    // and a single wake covers them.
    queue.push({"a", "1"});
    queue.push({"b", "2"});
    queue.push({"c", "3"});
    EXPECT_EQ(wakes, 1);
    EXPECT_EQ(queue.take_all(), (std::vector<PushedEvent>{{"a", "1"}, {"b", "2"}, {"c", "3"}}));
    EXPECT_EQ(queue.take_all(), std::vector<PushedEvent>{});
    // The take above left the queue empty, so this push is a first one again and raises the count
    // from 1 to 2.
    queue.push({"d", "4"});
    EXPECT_EQ(wakes, 2);
}

TEST(EventQueue, DropsAnInvalidNameWithoutWaking) {
    int wakes = 0;
    EventQueue queue([&] { ++wakes; });
    queue.push({"bad name", "{}"});
    EXPECT_EQ(wakes, 0);
    // The wake count alone would also fit an event stored silently, so the queue itself must be
    // empty too.
    EXPECT_EQ(queue.take_all(), std::vector<PushedEvent>{});
}

TEST(EventQueue, AWakeMayDrainAtOnce) {
    std::vector<PushedEvent> drained;
    // Declared before it is filled because the wake captures it by reference; it is set by the
    // time a push can call the wake.
    std::shared_ptr<EventQueue> queue;
    queue = std::make_shared<EventQueue>([&] {
        for (auto& event : queue->take_all()) drained.push_back(std::move(event));
    });
    // The wake calls take_all from inside push, so a push that still held its non-recursive lock
    // while waking would deadlock here. Each push finds the queue drained by the one before and
    // wakes again.
    queue->push({"a", "1"});
    queue->push({"b", "2"});
    EXPECT_EQ(drained, (std::vector<PushedEvent>{{"a", "1"}, {"b", "2"}}));
}

TEST(EventQueue, KeepsEachThreadsOrderWhileThreadsPushAtOnce) {
    constexpr int kThreads = 6;
    constexpr int kEach = 500;
    std::atomic<int> wakes = 0;
    EventQueue queue([&] { ++wakes; });
    // Needs no lock: the drainer alone writes it until the join, and this thread touches it only
    // afterwards.
    std::vector<PushedEvent> taken;
    std::atomic<bool> done = false;
    // The window's thread drains while the workers push.
    std::thread drainer([&] {
        while (!done) {
            for (auto& event : queue.take_all()) taken.push_back(std::move(event));
        }
    });
    std::vector<std::thread> pushers;
    for (int t = 0; t < kThreads; ++t)
        pushers.emplace_back([&, t] {
            for (int i = 0; i < kEach; ++i) queue.push({"t" + std::to_string(t), std::to_string(i)});
        });
    for (auto& pusher : pushers) pusher.join();
    // Set once all pushers have finished. The drainer may still leave its loop without seeing
    // their last events, so one more take follows its join.
    done = true;
    drainer.join();
    for (auto& event : queue.take_all()) taken.push_back(std::move(event));

    ASSERT_EQ(taken.size(), static_cast<std::size_t>(kThreads * kEach));
    // Holds the payload expected next for each name, starting at 0. Threads may interleave freely,
    // but "t3" must still count "0", "1", "2" up to "499" without a gap or a swap.
    std::map<std::string, int> next;
    for (const auto& event : taken) {
        EXPECT_EQ(event.payload, std::to_string(next[event.name])) << event.name;
        ++next[event.name];
    }
    EXPECT_GE(wakes.load(), 1);
    // The upper bound is 6 * 500 = 3000, reached if every push happened to find the queue empty.
    EXPECT_LE(wakes.load(), kThreads * kEach);
}

TEST(ShellEventSink, WritesACardWithEveryKeyAndItsNulls) {
    auto queue = std::make_shared<EventQueue>(nullptr);
    ShellEventSink sink(queue);
    ResultCard card;
    card.id = "rc_1";
    card.job_id = "job_1";
    card.project_id = "proj_1";
    card.batch_id = "batch_1";
    card.batch_index = 2;
    card.generator_card_id = "gen_1";
    card.aspect_ratio = "3:4";
    card.title_snapshot = "标题";
    card.pos_x = 560;
    card.pos_y = 80.5;
    card.attempt_seq = 1;
    card.revision = 3;
    card.status = "queued";
    card.created_at = 1700000000;
    card.updated_at = 1700000001;
    sink.on_result_card_updated(card);
    // Comparing the whole text fixes the key order as well. Fields left unset, such as the task
    // id, appear as null instead of being left out, and the position 560 is written as 560.0.
    EXPECT_EQ(queue->take_all(),
              (std::vector<PushedEvent>{
                  {"generation://card-updated",
                   R"({"id":"rc_1","jobId":"job_1","projectId":"proj_1","batchId":"batch_1","batchIndex":2,)"
                   R"("generatorCardId":"gen_1","aspectRatio":"3:4","titleSnapshot":"标题","posX":560.0,"posY":80.5,)"
                   R"("attemptSeq":1,"revision":3,"status":"queued","taskId":null,"historyCoverId":null,)"
                   R"("localFilePath":null,"exportWarning":null,"errorCode":null,"errorMessage":null,)"
                   R"("createdAt":1700000000,"updatedAt":1700000001})"}}));
}

TEST(ShellEventSink, WritesAHistoryEventWithItsCover) {
    auto queue = std::make_shared<EventQueue>(nullptr);
    ShellEventSink sink(queue);
    HistoryCoverAddedEvent event;
    event.cover = {"hist_1",          "proj_1",     "工程",    "viral_cover_recreate_v1", "9:16", "2K", "t",
                   "/d/covers/a.png", std::nullopt, 1700000000};
    // The cover's own warning stays empty while the event has one, so the payload must show null
    // inside the cover and the text beside it.
    event.export_warning = "导出失败";
    event.result_card_present = false;
    sink.on_history_cover_added(event);
    EXPECT_EQ(queue->take_all(),
              (std::vector<PushedEvent>{
                  {"generation://history-cover-added",
                   R"({"cover":{"id":"hist_1","projectIdSnapshot":"proj_1","projectNameSnapshot":"工程",)"
                   R"("workflowId":"viral_cover_recreate_v1","aspectRatio":"9:16","qualityTier":"2K",)"
                   R"("titleSnapshot":"t","localFilePath":"/d/covers/a.png","exportWarning":null,)"
                   R"("createdAt":1700000000},"exportWarning":"导出失败","resultCardPresent":false})"}}));
}

// A whole job through the engine, its events queued for the window.
class QueuedEngineEvents : public EngineTest {};

TEST_F(QueuedEngineEvents, ASuccessQueuesItsCardBeforeItsHistoryCover) {
    auto queue = std::make_shared<EventQueue>(nullptr);
    OrchestratorOptions options;
    options.runtime = runtime;
    // This engine works on the fixture's store, vault, gateway and runtime, but its sink writes to
    // the queue of this test.
    auto queued_engine = GenerationOrchestrator::create(
        store, memory_vault.vault(), gateway, std::make_shared<ShellEventSink>(queue), source_resource_root(), options);
    ASSERT_OK(queued_engine);
    const GeneratorCard card = make_card();
    ASSERT_OK((*queued_engine)->dispatch_batch(card.id, card.workflow_id, card.params));
    ASSERT_TRUE(wait_until_idle());

    const auto events = queue->take_all();
    // Must stop the test when it fails, since the index size() - 2 below would wrap around with
    // fewer than two events.
    ASSERT_GE(events.size(), 2u);
    const PushedEvent& last = events.back();
    const PushedEvent& before = events[events.size() - 2];
    ASSERT_EQ(last.name, "generation://history-cover-added");
    ASSERT_EQ(before.name, "generation://card-updated");
    const Json history = parse_strict_json(last.payload).value();
    const Json success = parse_strict_json(before.payload).value();
    EXPECT_EQ(success["status"], "succeeded");
    EXPECT_EQ(history["cover"]["id"], success["historyCoverId"]);
    EXPECT_EQ(history["cover"]["localFilePath"], success["localFilePath"]);
    EXPECT_EQ(history["resultCardPresent"], true);
    // Leaves out the last event, so together with the check above it proves that the history cover
    // was announced exactly once.
    for (std::size_t i = 0; i + 1 < events.size(); ++i) EXPECT_EQ(events[i].name, "generation://card-updated");
}

}  // namespace
}  // namespace lumacrest::test
