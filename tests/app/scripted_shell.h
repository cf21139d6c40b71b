#pragma once

#include "app/command_dispatch.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace lumacrest::test {

// A window host with a thread of its own standing in for the window's thread: tasks handed over
// from other threads run there in order, one handed over on that thread runs at once. Dialogs
// answer later, as a real one does, with what the test scripted (a cancel when nothing is left);
// every request and every window call is recorded, with whether it came on the window's thread.
class ScriptedShell final : public ShellServices {
public:
    ScriptedShell();
    ~ScriptedShell() override;

    void run_on_main(std::function<void()> task) override;
    void open_files(OpenDialogRequest request, std::function<void(OpenDialogAnswer)> done) override;
    void save_file(SaveDialogRequest request, std::function<void(PathDialogAnswer)> done) override;
    void pick_folder(std::function<void(PathDialogAnswer)> done) override;
    std::expected<void, ClipboardFailure> copy_image(RgbaImage image) override;
    std::expected<void, std::string> start_file_drag(std::filesystem::path file,
                                                     std::optional<RgbaImage> preview) override;
    void set_fullscreen(bool fullscreen) override;

    // ---- What the window does ----

    void answer_open(OpenDialogAnswer answer);
    void answer_save(PathDialogAnswer answer);
    void answer_folder(PathDialogAnswer answer);
    // Dialogs drop their `done` without calling it.
    std::atomic<bool> abandon_dialogs{false};
    // Tasks handed over from other threads are destroyed unrun, as by a loop that has ended.
    std::atomic<bool> drop_tasks{false};
    std::optional<ClipboardFailure> clipboard_failure;
    std::optional<std::string> drag_failure;
    // How long beginning a drag takes.
    std::chrono::milliseconds drag_time{0};

    // ---- What the window was asked ----

    struct Drag {
        std::filesystem::path file;
        std::optional<RgbaImage> preview;
    };
    std::vector<OpenDialogRequest> open_requests() const;
    std::vector<SaveDialogRequest> save_requests() const;
    std::size_t folder_requests() const;
    std::vector<RgbaImage> clipboard() const;
    std::vector<Drag> drags() const;
    std::vector<bool> fullscreen_requests() const;
    // Window calls that came on another thread than the window's.
    std::size_t calls_off_the_window_thread() const;

    // Waits until every task queued so far has run.
    void drain();
    bool on_window_thread() const { return std::this_thread::get_id() == m_thread.get_id(); }

private:
    void post(std::function<void()> task);
    void note_call();
    void loop();
    template <typename Answer>
    void answer_later(std::deque<Answer>& script, std::function<void(Answer)> done);

    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::function<void()>> m_tasks;
    std::size_t m_running = 0;
    bool m_stopping = false;

    std::deque<OpenDialogAnswer> m_open_answers;
    std::deque<PathDialogAnswer> m_save_answers;
    std::deque<PathDialogAnswer> m_folder_answers;
    std::vector<OpenDialogRequest> m_open_requests;
    std::vector<SaveDialogRequest> m_save_requests;
    std::size_t m_folder_requests = 0;
    std::vector<RgbaImage> m_clipboard;
    std::vector<Drag> m_drags;
    std::vector<bool> m_fullscreen;
    std::size_t m_off_thread_calls = 0;

    std::thread m_thread;
};

}  // namespace lumacrest::test
