#pragma once

// What the commands need of the window host, over the GLib main loop of the window's thread.

#include "app/command_dispatch.h"

#include <deque>
#include <functional>
#include <memory>
#include <mutex>

namespace lumacrest {

class MainThreadServices final : public ShellServices {
public:
    // From the window's thread the task runs at once; from any other it is queued on the main
    // loop, tasks of one thread in the order given.
    void run_on_main(std::function<void()> task) override;

    // The window's own services, once the window is made. Until then dialogs answer as cancelled,
    // and the clipboard, drags and full screen have nothing to work on.
    void attach_window(std::unique_ptr<WindowServices> window) { m_window = std::move(window); }

    void open_files(OpenDialogRequest request, std::function<void(OpenDialogAnswer)> done) override;
    void save_file(SaveDialogRequest request, std::function<void(PathDialogAnswer)> done) override;
    void pick_folder(std::function<void(PathDialogAnswer)> done) override;
    std::expected<void, ClipboardFailure> copy_image(RgbaImage image) override;
    std::expected<void, std::string> start_file_drag(std::filesystem::path file,
                                                     std::optional<RgbaImage> preview) override;
    void set_fullscreen(bool fullscreen) override;

private:
    // Runs what other threads queued, oldest first.
    static int run_queued(void* self);

    // Tasks from other threads wait here behind a lock of our own, so the hand-over is one the
    // sanitizers can see; the main loop is only woken to take them.
    std::mutex m_mutex;
    std::deque<std::function<void()>> m_queued;
    bool m_wake_pending = false;
    std::unique_ptr<WindowServices> m_window;
};

// A responder's completion that may come from any thread and finishes on the window's thread.
// Whatever `finish` holds is released there too, once it has run.
CommandResponder::Complete complete_on_main(MainThreadServices& services, std::function<void(CommandOutcome)> finish);

// A plain-text refusal as a call's outcome.
CommandOutcome refusal_outcome(std::string_view text);

// Everything a call of the page is answered with: the state once it is published, and the host.
class ShellContext {
public:
    void publish(std::shared_ptr<AppState> state) { m_state = std::move(state); }
    const std::shared_ptr<AppState>& state() const { return m_state; }
    MainThreadServices& services() { return m_services; }
    CommandContext command_context() { return CommandContext{.state = m_state, .shell = &m_services}; }

private:
    std::shared_ptr<AppState> m_state;
    MainThreadServices m_services;
};

}  // namespace lumacrest
