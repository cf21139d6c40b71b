/*
 * Runs each task on its own thread and replaces waiting for time with waiting for the test.
 * spawn() counts tasks up and each thread counts down at its end, which wait_until_idle() watches;
 * sleep_for() records the duration and blocks only while sleeps are held. Shutting down is final:
 * blocked and later sleeps return false.
 */
#include "support/engine/manual_task_runtime.h"

namespace lumacrest::test {

ManualTaskRuntime::~ManualTaskRuntime() {
    shut_down();
    std::vector<std::thread> threads;
    {
        const std::lock_guard lock(m_mutex);
        // The threads are joined without the lock, because each needs it to count itself as ended;
        // joining under it would deadlock.
        threads.swap(m_threads);
    }
    for (auto& thread : threads) thread.join();
}

void ManualTaskRuntime::spawn(std::function<void()> task) {
    const std::lock_guard lock(m_mutex);
    // Counted before the thread exists, so wait_until_idle() can't see zero in between. A task
    // that spawns another raises the count before its own end lowers it.
    ++m_running;
    ++m_spawned;
    m_threads.emplace_back([this, task = std::move(task)]() mutable {
        run_guarded(task);
        // What the task holds (the engine, and through it this runtime) goes before the task
        // counts as ended, so the last reference is never dropped on this thread after the test
        // stopped waiting.
        task = nullptr;
        {
            const std::lock_guard done(m_mutex);
            --m_running;
        }
        m_changed.notify_all();
    });
}

bool ManualTaskRuntime::sleep_for(std::chrono::nanoseconds duration) {
    std::unique_lock lock(m_mutex);
    m_sleeps.push_back(duration);
    ++m_sleeping;
    m_changed.notify_all();
    // With nothing held this goes on at once, however long the duration; shutdown overrides a
    // hold.
    m_changed.wait(lock, [this] { return !m_hold || m_shut_down; });
    --m_sleeping;
    return !m_shut_down;
}

bool ManualTaskRuntime::wait_until_idle() {
    std::unique_lock lock(m_mutex);
    return m_changed.wait_for(lock, std::chrono::seconds(10), [this] { return m_running == 0; });
}

std::size_t ManualTaskRuntime::spawned() const {
    const std::lock_guard lock(m_mutex);
    return m_spawned;
}

std::vector<std::chrono::nanoseconds> ManualTaskRuntime::sleeps() const {
    const std::lock_guard lock(m_mutex);
    return m_sleeps;
}

void ManualTaskRuntime::hold_sleeps() {
    const std::lock_guard lock(m_mutex);
    m_hold = true;
}

void ManualTaskRuntime::release_sleeps() {
    {
        const std::lock_guard lock(m_mutex);
        m_hold = false;
    }
    m_changed.notify_all();
}

bool ManualTaskRuntime::wait_until_sleeping(std::size_t count) {
    std::unique_lock lock(m_mutex);
    return m_changed.wait_for(lock, std::chrono::seconds(5), [&] { return m_sleeping >= count; });
}

void ManualTaskRuntime::shut_down() {
    {
        const std::lock_guard lock(m_mutex);
        m_shut_down = true;
    }
    m_changed.notify_all();
}

}  // namespace lumacrest::test
