#pragma once

#include "kie/task_runtime.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace lumacrest::test {

// Tasks on threads the test can wait for; sleeps that take no time and are recorded. A test can
// make sleeps wait for it (`hold_sleeps`), and shut the runtime down to see tasks stop.
class ManualTaskRuntime final : public TaskRuntime {
public:
    ~ManualTaskRuntime() override;

    void spawn(std::function<void()> task) override;
    bool sleep_for(std::chrono::nanoseconds duration) override;

    // Waits (10 s at most) until every task spawned so far, and those they spawned, has ended.
    bool wait_until_idle();
    std::size_t spawned() const;
    // Every sleep so far, in the order they began.
    std::vector<std::chrono::nanoseconds> sleeps() const;

    // While held, a sleep waits until released or shut down.
    void hold_sleeps();
    void release_sleeps();
    // Waits (5 s at most) until `count` sleeps are waiting.
    bool wait_until_sleeping(std::size_t count);
    void shut_down();

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<std::thread> m_threads;
    std::size_t m_running = 0;
    std::size_t m_spawned = 0;
    std::vector<std::chrono::nanoseconds> m_sleeps;
    bool m_hold = false;
    std::size_t m_sleeping = 0;
    bool m_shut_down = false;
};

}  // namespace lumacrest::test
