#pragma once

// Drags of one file out of the window. The toolkit begins a drag only from a held mouse button,
// so the last press on the window's content is kept until its release; the drag itself comes
// from a widget of our own, so the web view's drag handling never sees it.

#include "app/window_services.h"

#include <gtk/gtk.h>

#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace lumacrest {

struct GdkEventFree {
    void operator()(GdkEvent* event) const {
        if (event) gdk_event_free(event);
    }
};

// The longest side of the preview under the pointer.
inline constexpr int kDragIconSize = 128;

class FileDragSource {
public:
    // `content` is the widget whose presses may start a drag (the web view).
    explicit FileDragSource(GtkWidget* content);
    ~FileDragSource();
    FileDragSource(const FileDragSource&) = delete;
    FileDragSource& operator=(const FileDragSource&) = delete;

    // Offers the file as its URI only, for copying; the preview, scaled down, under the pointer.
    std::expected<void, std::string> begin(const std::filesystem::path& file, std::optional<RgbaImage> preview);

    // The widget the drags come from, whose drag signals tell what a drag offers.
    GtkWidget* source() const { return m_source; }

private:
    static gboolean on_press(GtkWidget* widget, GdkEventButton* event, gpointer self);
    static gboolean on_release(GtkWidget* widget, GdkEventButton* event, gpointer self);
    static void on_drag_begin(GtkWidget* widget, GdkDragContext* context, gpointer self);
    static void on_drag_data_get(GtkWidget* widget, GdkDragContext* context, GtkSelectionData* data, guint info,
                                 guint time, gpointer self);

    GtkWidget* m_content;
    GtkWidget* m_source;
    std::unique_ptr<GdkEvent, GdkEventFree> m_press;
    std::string m_uri;
    GdkPixbuf* m_icon = nullptr;  // for the drag being begun
};

// The preview scaled to fit `kDragIconSize` with its proportions kept; never enlarged.
GdkPixbuf* drag_icon_from(RgbaImage preview);

}  // namespace lumacrest
