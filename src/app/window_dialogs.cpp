/*
 * Each function packs its request into a task for the window's thread and blocks until the
 * dialog's reply is delivered. They belong on other threads: called on the window's own thread,
 * the wait would block the thread that has to report the dialog closed.
 */
#include "app/window_dialogs.h"

#include "app/window_hand_over.h"

namespace lumacrest {

namespace {

template <typename Answer>
Answer answer_or_cancel(std::expected<Answer, HandOverEnd> handed_over) {
    // TimedOut and Abandoned both become an empty optional, the same value a cancel gives.
    return handed_over ? std::move(*handed_over) : Answer{};
}

}  // namespace

OpenDialogAnswer show_open_dialog(ShellServices& shell, OpenDialogRequest request) {
    return answer_or_cancel(hand_over_to_window<OpenDialogAnswer>(
        shell, [&shell, request = std::move(request)](AnswerReply<OpenDialogAnswer> reply) mutable {
            shell.open_files(std::move(request), std::move(reply));
        }));
}

PathDialogAnswer show_save_dialog(ShellServices& shell, SaveDialogRequest request) {
    return answer_or_cancel(hand_over_to_window<PathDialogAnswer>(
        shell, [&shell, request = std::move(request)](AnswerReply<PathDialogAnswer> reply) mutable {
            shell.save_file(std::move(request), std::move(reply));
        }));
}

PathDialogAnswer show_folder_dialog(ShellServices& shell) {
    return answer_or_cancel(hand_over_to_window<PathDialogAnswer>(
        shell, [&shell](AnswerReply<PathDialogAnswer> reply) { shell.pick_folder(std::move(reply)); }));
}

}  // namespace lumacrest
