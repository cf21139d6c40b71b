/*
 * Brings work from any thread to the thread that owns GLib's default main context, and passes
 * window requests on to the attached window. A task given on the owning thread runs inline; others
 * wait in a locked queue until an idle source swaps the queue out and runs it. Command completions
 * use the same route, so their finish function runs on that thread too.
 */
#include "shell/main_thread_services.h"

#include "util/json.h"

#include <glib.h>

#include <utility>

namespace lumacrest {

namespace {

void run_task(std::function<void()>& task) {
    // An exception must not unwind through the main loop's C frames.
    try {
        task();
    } catch (...) {}
}

}  // namespace

int MainThreadServices::run_queued(void* self) {
    auto& services = *static_cast<MainThreadServices*>(self);
    std::deque<std::function<void()>> tasks;
    {
        // The swap keeps the lock short: tasks run unlocked, so other threads can queue more
        // meanwhile. The swapped-out tasks and what they capture are destroyed here, on the loop's
        // thread.
        std::lock_guard lock(services.m_mutex);
        tasks.swap(services.m_queued);
        // Cleared under the same lock as the swap. A task pushed afterwards finds false and adds a
        // new source; cleared later, it could be left without a wake.
        services.m_wake_pending = false;
    }
    for (auto& task : tasks) run_task(task);
    return G_SOURCE_REMOVE;
}

void MainThreadServices::run_on_main(std::function<void()> task) {
    // The window's thread owns the default context while the application runs. Any other thread
    // queues, never runs the task itself even in a moment the context happens to be free.
    if (g_main_context_is_owner(g_main_context_default())) {
        run_task(task);
        return;
    }
    bool wake = false;
    {
        std::lock_guard lock(m_mutex);
        m_queued.push_back(std::move(task));
        // Only the first push since the last swap wakes the loop: of three pushes in a row, the
        // first exchange returns false and the next two return true.
        wake = !std::exchange(m_wake_pending, true);
    }
    // The source carries a bare pointer, so this object must outlive a pending wake.
    if (wake) g_idle_add_full(G_PRIORITY_DEFAULT, run_queued, this, nullptr);
}

namespace {
constexpr std::string_view kNoWindowText = "the studio has no window yet";
}  // namespace

void MainThreadServices::open_files(OpenDialogRequest request, std::function<void(OpenDialogAnswer)> done) {
    // Without a window the callback runs inside this call, so the caller still gets its one
    // answer.
    if (!m_window) return done(std::nullopt);
    m_window->open_files(std::move(request), std::move(done));
}

void MainThreadServices::save_file(SaveDialogRequest request, std::function<void(PathDialogAnswer)> done) {
    if (!m_window) return done(std::nullopt);
    m_window->save_file(std::move(request), std::move(done));
}

void MainThreadServices::pick_folder(std::function<void(PathDialogAnswer)> done) {
    if (!m_window) return done(std::nullopt);
    m_window->pick_folder(std::move(done));
}

std::expected<void, ClipboardFailure> MainThreadServices::copy_image(RgbaImage image) {
    if (!m_window)
        return std::unexpected(
            ClipboardFailure{.step = ClipboardFailure::Step::Open, .text = std::string(kNoWindowText)});
    return m_window->copy_image(std::move(image));
}

std::expected<void, std::string> MainThreadServices::start_file_drag(std::filesystem::path file,
                                                                     std::optional<RgbaImage> preview) {
    if (!m_window) return std::unexpected(std::string(kNoWindowText));
    return m_window->start_file_drag(std::move(file), std::move(preview));
}

void MainThreadServices::set_fullscreen(bool fullscreen) {
    if (m_window) m_window->set_fullscreen(fullscreen);
}

CommandResponder::Complete complete_on_main(MainThreadServices& services, std::function<void(CommandOutcome)> finish) {
    // The shared pointer lets the function travel without being copied. The inner lambda takes the
    // pointer over, leaving this one empty, so a completion may be called only once.
    auto shared = std::make_shared<std::function<void(CommandOutcome)>>(std::move(finish));
    return [&services, shared = std::move(shared)](CommandOutcome outcome) mutable {
        services.run_on_main(
            [shared = std::move(shared), outcome = std::move(outcome)]() mutable { (*shared)(std::move(outcome)); });
    };
}

// The text is encoded as a JSON string, quotes and escapes included, so the payload stays valid
// JSON.
CommandOutcome refusal_outcome(std::string_view text) { return {false, json_dump(Json(std::string(text)))}; }

}  // namespace lumacrest
