#include "kie/task_runtime.h"

#include <thread>

namespace lumacrest {

void run_guarded(const std::function<void()>& task) noexcept {
    try {
        task();
    } catch (...) {
        // Everything a task does is recorded in the store; an unexpected throw leaves the job for
        // the next start's reconciliation.
    }
}

void ThreadTaskRuntime::spawn(std::function<void()> task) {
    std::thread([task = std::move(task)] { run_guarded(task); }).detach();
}

bool ThreadTaskRuntime::sleep_for(std::chrono::nanoseconds duration) {
    std::unique_lock lock(m_mutex);
    return !m_wake.wait_for(lock, duration, [this] { return m_shutting_down; });
}

void ThreadTaskRuntime::shut_down() {
    {
        const std::lock_guard lock(m_mutex);
        m_shutting_down = true;
    }
    m_wake.notify_all();
}

}  // namespace lumacrest
