#include "shell/main_thread_services.h"

#include "util/json.h"

#include <glib.h>

namespace lumacrest {

namespace {

gboolean run_task(gpointer data) {
    // An exception must not unwind through the main loop's C frames.
    try {
        (*static_cast<std::function<void()>*>(data))();
    } catch (...) {}
    return G_SOURCE_REMOVE;
}

void delete_task(gpointer data) { delete static_cast<std::function<void()>*>(data); }

}  // namespace

void MainThreadServices::run_on_main(std::function<void()> task) {
    // The window's thread owns the default context while the application runs. Any other thread
    // queues, never runs the task itself even in a moment the context happens to be free.
    if (g_main_context_is_owner(g_main_context_default())) {
        std::function<void()> now = std::move(task);
        run_task(&now);
        return;
    }
    g_idle_add_full(G_PRIORITY_DEFAULT, run_task, new std::function<void()>(std::move(task)), delete_task);
}

namespace {
constexpr std::string_view kNoWindowText = "the studio has no window yet";
}  // namespace

void MainThreadServices::open_files(OpenDialogRequest request, std::function<void(OpenDialogAnswer)> done) {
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
    auto shared = std::make_shared<std::function<void(CommandOutcome)>>(std::move(finish));
    return [&services, shared = std::move(shared)](CommandOutcome outcome) mutable {
        services.run_on_main(
            [shared = std::move(shared), outcome = std::move(outcome)]() mutable { (*shared)(std::move(outcome)); });
    };
}

CommandOutcome refusal_outcome(std::string_view text) { return {false, json_dump(Json(std::string(text)))}; }

}  // namespace lumacrest
