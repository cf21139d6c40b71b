/*
 * One mutex guards the task queue, the scripted answers and the records, and one condition
 * variable serves both the loop waiting for work and drain waiting for quiet. A dialog call
 * records its request, takes the next scripted answer and queues its callback as a new task, so an
 * answer must be scripted before the call that uses it. The getters return copies made under the
 * mutex, so a test may read them while the loop runs.
 */
#include "scripted_shell.h"

namespace lumacrest::test {

// The thread is the last member of the class, so the mutex, queue and counters are already built
// when the loop starts to use them.
ScriptedShell::ScriptedShell() : m_thread([this] { loop(); }) {}

// Must run on another thread than the window's, because a thread cannot join itself.
ScriptedShell::~ScriptedShell() {
    {
        const std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_all();
    m_thread.join();
}

void ScriptedShell::loop() {
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [&] { return m_stopping || !m_tasks.empty(); });
        // Tests the queue and not m_stopping, so tasks still waiting at destruction are run before
        // the loop ends.
        if (m_tasks.empty()) return;
        std::function<void()> task = std::move(m_tasks.front());
        m_tasks.pop_front();
        // Counts the task that has left the queue but not finished; without it drain would take
        // the empty queue for idleness.
        ++m_running;
        // A task may call open_files or another member that locks this non-recursive mutex, so it
        // must run unlocked.
        lock.unlock();
        task();
        // Destroys the captures while still unlocked, as their destructors may call back into the
        // shell, and before drain can return.
        task = nullptr;
        lock.lock();
        --m_running;
        m_wake.notify_all();
    }
}

void ScriptedShell::post(std::function<void()> task) {
    {
        const std::lock_guard lock(m_mutex);
        m_tasks.push_back(std::move(task));
    }
    m_wake.notify_all();
}

void ScriptedShell::run_on_main(std::function<void()> task) {
    if (on_window_thread()) return task();
    // Checked after the inline case, so a task handed over on the window's thread still runs while
    // others are dropped.
    if (drop_tasks) return;
    post(std::move(task));
}

// Also waits for tasks added by running tasks. Called from inside a task it would never return, as
// that task keeps m_running above zero.
void ScriptedShell::drain() {
    std::unique_lock lock(m_mutex);
    m_wake.wait(lock, [&] { return m_tasks.empty() && m_running == 0; });
}

// The caller must hold m_mutex, which guards the plain counter.
void ScriptedShell::note_call() {
    if (!on_window_thread()) ++m_off_thread_calls;
}

// The caller must hold m_mutex. The task is therefore pushed straight into m_tasks, as post would
// lock the mutex a second time.
template <typename Answer>
void ScriptedShell::answer_later(std::deque<Answer>& script, std::function<void(Answer)> done) {
    // Comes before the script is touched, so an abandoned dialog uses up no answer, though its
    // request is already recorded.
    if (abandon_dialogs) return;
    Answer answer{};
    if (!script.empty()) {
        answer = std::move(script.front());
        script.pop_front();
    }
    // As a dialog does: the answer comes from a later turn of the loop.
    m_tasks.push_back([done = std::move(done), answer = std::move(answer)]() mutable { done(std::move(answer)); });
    m_wake.notify_all();
}

void ScriptedShell::open_files(OpenDialogRequest request, std::function<void(OpenDialogAnswer)> done) {
    const std::lock_guard lock(m_mutex);
    note_call();
    m_open_requests.push_back(std::move(request));
    answer_later(m_open_answers, std::move(done));
}

void ScriptedShell::save_file(SaveDialogRequest request, std::function<void(PathDialogAnswer)> done) {
    const std::lock_guard lock(m_mutex);
    note_call();
    m_save_requests.push_back(std::move(request));
    answer_later(m_save_answers, std::move(done));
}

void ScriptedShell::pick_folder(std::function<void(PathDialogAnswer)> done) {
    const std::lock_guard lock(m_mutex);
    note_call();
    ++m_folder_requests;
    answer_later(m_folder_answers, std::move(done));
}

std::expected<void, ClipboardFailure> ScriptedShell::copy_image(RgbaImage image) {
    const std::lock_guard lock(m_mutex);
    note_call();
    // A refused image is not recorded, unlike a failed drag, which start_file_drag records before
    // it reports the failure.
    if (clipboard_failure) return std::unexpected(*clipboard_failure);
    m_clipboard.push_back(std::move(image));
    return {};
}

std::expected<void, std::string> ScriptedShell::start_file_drag(std::filesystem::path file,
                                                                std::optional<RgbaImage> preview) {
    // Sleeps before taking the mutex, so a slow drag does not block other calls or the getters.
    std::this_thread::sleep_for(drag_time);
    const std::lock_guard lock(m_mutex);
    note_call();
    m_drags.push_back({std::move(file), std::move(preview)});
    if (drag_failure) return std::unexpected(*drag_failure);
    return {};
}

void ScriptedShell::set_fullscreen(bool fullscreen) {
    const std::lock_guard lock(m_mutex);
    note_call();
    m_fullscreen.push_back(fullscreen);
}

void ScriptedShell::answer_open(OpenDialogAnswer answer) {
    const std::lock_guard lock(m_mutex);
    m_open_answers.push_back(std::move(answer));
}

void ScriptedShell::answer_save(PathDialogAnswer answer) {
    const std::lock_guard lock(m_mutex);
    m_save_answers.push_back(std::move(answer));
}

void ScriptedShell::answer_folder(PathDialogAnswer answer) {
    const std::lock_guard lock(m_mutex);
    m_folder_answers.push_back(std::move(answer));
}

std::vector<OpenDialogRequest> ScriptedShell::open_requests() const {
    const std::lock_guard lock(m_mutex);
    return m_open_requests;
}

std::vector<SaveDialogRequest> ScriptedShell::save_requests() const {
    const std::lock_guard lock(m_mutex);
    return m_save_requests;
}

std::size_t ScriptedShell::folder_requests() const {
    const std::lock_guard lock(m_mutex);
    return m_folder_requests;
}

std::vector<RgbaImage> ScriptedShell::clipboard() const {
    const std::lock_guard lock(m_mutex);
    return m_clipboard;
}

std::vector<ScriptedShell::Drag> ScriptedShell::drags() const {
    const std::lock_guard lock(m_mutex);
    return m_drags;
}

std::vector<bool> ScriptedShell::fullscreen_requests() const {
    const std::lock_guard lock(m_mutex);
    return m_fullscreen;
}

std::size_t ScriptedShell::calls_off_the_window_thread() const {
    const std::lock_guard lock(m_mutex);
    return m_off_thread_calls;
}

}  // namespace lumacrest::test
