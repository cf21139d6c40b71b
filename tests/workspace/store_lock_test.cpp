// The connection lock: taken once per operation, never twice on one thread, and safe to share.
#include "support/store_fixture.h"

#include <thread>

namespace lumacrest::test {
namespace {

using StoreLock = StoreTest;

TEST_F(StoreLock, SecondLockOnTheHoldingThreadStopsInCheckedBuilds) {
#ifdef NDEBUG
    GTEST_SKIP() << "lock checks are compiled into builds with assertions only";
#else
    // The threadsafe style runs the test binary again for the child process instead of continuing
    // from a bare fork. The lock taken inside the statement is held only in that child, so the
    // parent's store stays unlocked.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            auto held = store->lock_conn();
            (void)store->list_projects();
        },
        "already held by this thread");
#endif
}

TEST_F(StoreLock, LockIsFreeAgainAfterEveryOperation) {
    ASSERT_OK(store->list_projects());
    {
        // The inner scope matters: this guard must be gone before the rename below, which takes
        // the same lock on this thread.
        auto guard = store->lock_conn();
        ASSERT_OK(guard);
    }
    // A failing operation releases it too.
    EXPECT_FALSE(store->rename_project("proj_missing", "x").has_value());
    auto guard = store->lock_conn();
    EXPECT_OK(guard);
}

// Many threads on one store: every creation lands exactly once and nothing deadlocks.
TEST_F(StoreLock, ConcurrentOperationsEachTakeTheLockOnce) {
    const auto project = store->create_project("shared");
    ASSERT_OK(project);
    const std::string project_id = project->project.id;
    constexpr int kThreads = 8;
    constexpr int kRounds = 10;
    std::vector<std::thread> threads;
    std::atomic<int> failures{0};
    for (int t = 0; t < kThreads; ++t) {
        // The thread index is copied because the loop variable changes. The rest is captured by
        // reference, which holds because every thread is joined before these locals go away.
        threads.emplace_back([&, t] {
            for (int i = 0; i < kRounds; ++i) {
                const auto card = store->create_generator_card(
                    {.project_id = project_id, .workflow_id = std::string(kRecreateWorkflowId)});
                const auto created = store->create_project("p" + std::to_string(t));
                const auto loaded = store->load_project(project_id);
                // Workers only count failures, and the main thread checks the total after joining.
                if (!card || !created || !loaded) ++failures;
                if (created && !store->delete_project(created->project.id)) ++failures;
            }
        });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(failures.load(), 0);
    const auto snapshot = store->load_project(project_id);
    ASSERT_OK(snapshot);
    // 8 threads times 10 rounds gives 80 cards; a lost or doubled creation would change the count.
    EXPECT_EQ(snapshot->generator_cards.size(), std::size_t{kThreads * kRounds});
    // Each round deletes the project it created, so what remains is "shared" and one project that
    // was there before this test added any.
    EXPECT_EQ(query_int(*store, "SELECT COUNT(*) FROM projects"), 2);
}

}  // namespace
}  // namespace lumacrest::test
