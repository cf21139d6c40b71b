#pragma once

// The window's services over GTK: the native dialogs transient for the window, the clipboard, drags
// of a file out of the window, full screen.

#include "app/window_services.h"
#include "shell/file_drag_source.h"

#include <gtk/gtk.h>

namespace lumacrest {

class GtkWindowServices final : public WindowServices {
public:
    // `content` is the window's web view, whose presses may start a drag.
    GtkWindowServices(GtkWindow* window, GtkWidget* content) : m_window(window), m_drag(content) {}

    void open_files(OpenDialogRequest request, std::function<void(OpenDialogAnswer)> done) override;
    void save_file(SaveDialogRequest request, std::function<void(PathDialogAnswer)> done) override;
    void pick_folder(std::function<void(PathDialogAnswer)> done) override;
    std::expected<void, ClipboardFailure> copy_image(RgbaImage image) override;
    std::expected<void, std::string> start_file_drag(std::filesystem::path file,
                                                     std::optional<RgbaImage> preview) override;
    void set_fullscreen(bool fullscreen) override;

    FileDragSource& drag_source() { return m_drag; }

private:
    GtkWindow* m_window;
    FileDragSource m_drag;
};

}  // namespace lumacrest
