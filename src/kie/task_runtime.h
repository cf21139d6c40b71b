#pragma once

// Where the engine's detached tasks run and how they wait between polls. Injected, so tests run
// tasks they can wait for and sleeps that take no time.

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>

namespace lumacrest {

class TaskRuntime {
public:
    virtual ~TaskRuntime() = default;
    // Starts the task and forgets it. The task's exceptions never escape it.
    virtual void spawn(std::function<void()> task) = 0;
    // Waits for the duration; false when the runtime is shutting down (the task should stop
    // without writing anything more).
    virtual bool sleep_for(std::chrono::nanoseconds duration) = 0;
};

// Every task on a detached thread of its own; shutdown wakes every sleeper at once.
class ThreadTaskRuntime final : public TaskRuntime {
public:
    void spawn(std::function<void()> task) override;
    bool sleep_for(std::chrono::nanoseconds duration) override;
    // From now on sleeps end at once and answer false.
    void shut_down();

private:
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_shutting_down = false;
};

// Runs `task`, turning an escaping exception into nothing: a task has no one to report to.
void run_guarded(const std::function<void()>& task) noexcept;

}  // namespace lumacrest
