#include "vault/deadline_cancellable.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace lumacrest {
namespace {

using namespace std::chrono_literals;

TEST(DeadlineCancellableThreadTest, CancelsOnceTheLimitHasPassed) {
    const DeadlineCancellable deadline(20ms);
    // Waits far longer than the limit, but only as long as it takes.
    const auto give_up = std::chrono::steady_clock::now() + 10s;
    while (!deadline.expired() && std::chrono::steady_clock::now() < give_up) std::this_thread::sleep_for(1ms);
    EXPECT_TRUE(deadline.expired());
}

TEST(DeadlineCancellableThreadTest, EndingBeforeTheLimitNeitherCancelsNorWaitsForIt) {
    // A timer that held its owner until the limit would keep this test for an hour.
    for (int i = 0; i < 3; ++i) {
        const DeadlineCancellable deadline(1h);
        EXPECT_FALSE(deadline.expired());
    }
}

}  // namespace
}  // namespace lumacrest
