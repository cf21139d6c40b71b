/*
 * Puts a time limit on blocking GIO calls: a timer thread waits for either the deadline or the
 * destructor's m_finished flag, and cancels the shared GCancellable only when the deadline comes
 * first.
 */
#include "vault/deadline_cancellable.h"

#include <gio/gio.h>

namespace lumacrest {

void DeadlineCancellable::Unref::operator()(GCancellable* cancellable) const { g_object_unref(cancellable); }

DeadlineCancellable::DeadlineCancellable(std::chrono::milliseconds limit)
    : m_cancellable(g_cancellable_new()),
      m_timer([this, deadline = std::chrono::steady_clock::now() + limit] { run_timer(deadline); }) {}

DeadlineCancellable::~DeadlineCancellable() {
    {
        const std::lock_guard lock(m_mutex);
        m_finished = true;
    }
    m_finished_changed.notify_one();
    // Joining here keeps the mutex and cancellable alive until the timer thread has stopped using
    // them.
    m_timer.join();
}

bool DeadlineCancellable::expired() const { return g_cancellable_is_cancelled(m_cancellable.get()); }

void DeadlineCancellable::run_timer(std::chrono::steady_clock::time_point deadline) {
    bool finished = false;
    {
        std::unique_lock lock(m_mutex);
        // Tests the flag before sleeping too, so a notification sent before this wait began is not
        // lost.
        finished = m_finished_changed.wait_until(lock, deadline, [this] { return m_finished; });
    }
    // Cancelling runs the call's own cancellation handlers, here and outside the lock.
    if (!finished) g_cancellable_cancel(m_cancellable.get());
}

}  // namespace lumacrest
