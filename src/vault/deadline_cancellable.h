#pragma once

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

typedef struct _GCancellable GCancellable;

namespace lumacrest {

// A GCancellable that a timer thread cancels once the limit has passed. A blocking GIO call given
// it returns by then even when the other side never answers. Destruction stops the timer at once.
class DeadlineCancellable {
public:
    explicit DeadlineCancellable(std::chrono::milliseconds limit);
    ~DeadlineCancellable();
    DeadlineCancellable(const DeadlineCancellable&) = delete;
    DeadlineCancellable& operator=(const DeadlineCancellable&) = delete;

    GCancellable* cancellable() const { return m_cancellable.get(); }
    // Whether the limit passed and the cancellable was cancelled.
    bool expired() const;

private:
    struct Unref {
        void operator()(GCancellable* cancellable) const;
    };

    void run_timer(std::chrono::steady_clock::time_point deadline);

    const std::unique_ptr<GCancellable, Unref> m_cancellable;
    std::mutex m_mutex;
    std::condition_variable m_finished_changed;
    bool m_finished = false;
    std::thread m_timer;  // last: it starts once everything it uses exists
};

}  // namespace lumacrest
