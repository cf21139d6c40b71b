/*
 * Answers the application's window requests with GTK calls on one window. Each dialog method
 * builds a chooser, shows it and returns; the wrapped callback turns the accepted chooser into
 * plain paths before on_response releases it. Clipboard and drag calls report success or failure
 * at once.
 */
#include "shell/gtk_window_services.h"

#include "shell/file_dialogs.h"
#include "shell/image_clipboard.h"

namespace lumacrest {

void GtkWindowServices::open_files(OpenDialogRequest request, std::function<void(OpenDialogAnswer)> done) {
    show_chooser(make_open_chooser(m_window, request), [done = std::move(done)](GtkFileChooser* accepted) {
        // No value at all means cancelled, while an accepted chooser gives a list whose entries
        // may themselves be empty.
        if (!accepted) return done(std::nullopt);
        done(chosen_paths(accepted));
    });
}

void GtkWindowServices::save_file(SaveDialogRequest request, std::function<void(PathDialogAnswer)> done) {
    show_chooser(make_save_chooser(m_window, request), [done = std::move(done)](GtkFileChooser* accepted) {
        // Here a cancel and an accepted file without a local path both arrive as an empty answer.
        done(accepted ? chosen_path(accepted) : std::nullopt);
    });
}

void GtkWindowServices::pick_folder(std::function<void(PathDialogAnswer)> done) {
    show_chooser(make_folder_chooser(m_window), [done = std::move(done)](GtkFileChooser* accepted) {
        done(accepted ? chosen_path(accepted) : std::nullopt);
    });
}

std::expected<void, ClipboardFailure> GtkWindowServices::copy_image(RgbaImage image) {
    return put_image_on_clipboard(std::move(image));
}

std::expected<void, std::string> GtkWindowServices::start_file_drag(std::filesystem::path file,
                                                                    std::optional<RgbaImage> preview) {
    return m_drag.begin(file, std::move(preview));
}

// This is a request to the window manager, so the window's state may change only later.
void GtkWindowServices::set_fullscreen(bool fullscreen) {
    if (fullscreen)
        gtk_window_fullscreen(m_window);
    else
        gtk_window_unfullscreen(m_window);
}

}  // namespace lumacrest
