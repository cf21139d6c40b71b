/*
 * Starts drags of a single file from an invisible widget, using the last mouse press seen on the
 * content widget. on_press stores a copy of the press and on_release drops it; begin needs it,
 * records the URI and icon, and then starts the drag. The toolkit calls back for the icon as the
 * drag begins and for the URI when a target asks for the data, so both live in members and not in
 * begin's locals.
 */
#include "shell/file_drag_source.h"

#include "shell/glib_handles.h"
#include "shell/image_clipboard.h"

#include <algorithm>

namespace lumacrest {

namespace {

constexpr guint kUriListInfo = 0;

}  // namespace

// Returns a reference the caller owns, or null when the image cannot become a pixbuf. A 1920x1080
// preview has scale 128/1920 and comes out as 128x72. For 4000x10 the height rounds to 0, so the
// lower bound of 1 keeps the size valid.
GdkPixbuf* drag_icon_from(RgbaImage preview) {
    auto pixbuf = pixbuf_from_rgba(std::move(preview));
    if (!pixbuf) return nullptr;
    const int width = gdk_pixbuf_get_width(*pixbuf);
    const int height = gdk_pixbuf_get_height(*pixbuf);
    const int longest = std::max(width, height);
    if (longest <= kDragIconSize) return *pixbuf;
    const double scale = static_cast<double>(kDragIconSize) / longest;
    GdkPixbuf* scaled =
        gdk_pixbuf_scale_simple(*pixbuf, std::max(1, static_cast<int>(width * scale + 0.5)),
                                std::max(1, static_cast<int>(height * scale + 0.5)), GDK_INTERP_BILINEAR);
    g_object_unref(*pixbuf);
    return scaled;
}

FileDragSource::FileDragSource(GtkWidget* content)
    : m_content(GTK_WIDGET(g_object_ref(content))), m_source(gtk_invisible_new()) {
    // A reference of our own keeps the pointer valid through gtk_widget_destroy in the destructor,
    // until the unref that follows it.
    g_object_ref_sink(m_source);
    // Plain connections run before the web view's own press handling, and pass the press on.
    g_signal_connect(m_content, "button-press-event", G_CALLBACK(on_press), this);
    g_signal_connect(m_content, "button-release-event", G_CALLBACK(on_release), this);
    g_signal_connect(m_source, "drag-begin", G_CALLBACK(on_drag_begin), this);
    g_signal_connect(m_source, "drag-data-get", G_CALLBACK(on_drag_data_get), this);
}

FileDragSource::~FileDragSource() {
    // The handlers hold a bare pointer to this object, and the content widget may outlive it, so
    // they are cut off before anything is released.
    g_signal_handlers_disconnect_by_data(m_content, this);
    g_signal_handlers_disconnect_by_data(m_source, this);
    gtk_widget_destroy(m_source);
    g_object_unref(m_source);
    g_object_unref(m_content);
    if (m_icon) g_object_unref(m_icon);
}

// The event belongs to the toolkit and lasts only for the signal, hence the copy. A double click
// also sends a GDK_2BUTTON_PRESS event, which is not stored.
gboolean FileDragSource::on_press(GtkWidget*, GdkEventButton* event, gpointer self) {
    if (event->type == GDK_BUTTON_PRESS)
        static_cast<FileDragSource*>(self)->m_press.reset(gdk_event_copy(reinterpret_cast<GdkEvent*>(event)));
    return FALSE;
}

// Only the button that made the stored press clears it: letting go of the right button while a
// later left press is stored keeps the drag possible.
gboolean FileDragSource::on_release(GtkWidget*, GdkEventButton* event, gpointer self) {
    auto* source = static_cast<FileDragSource*>(self);
    // Once the button is up, a drag begun from the old press would cling to the pointer.
    if (source->m_press && source->m_press->button.button == event->button) source->m_press.reset();
    return FALSE;
}

std::expected<void, std::string> FileDragSource::begin(const std::filesystem::path& file,
                                                       std::optional<RgbaImage> preview) {
    if (!m_press) return std::unexpected("no mouse button is held on the window");
    // Fails for a path that is not absolute, before the previous URI and icon are touched.
    GCharPtr uri(g_filename_to_uri(file.c_str(), nullptr, nullptr));
    if (!uri) return std::unexpected("the file's path cannot be written as a URI");
    m_uri = uri.get();
    // An icon is still here if an earlier attempt never reached on_drag_begin. The new one must be
    // set before the call below, which emits "drag-begin" itself.
    if (m_icon) g_object_unref(m_icon);
    m_icon = preview ? drag_icon_from(std::move(*preview)) : nullptr;

    GtkTargetList* targets = gtk_target_list_new(nullptr, 0);
    gtk_target_list_add(targets, gdk_atom_intern_static_string("text/uri-list"), 0, kUriListInfo);
    GdkDragContext* context = gtk_drag_begin_with_coordinates(
        m_source, targets, GDK_ACTION_COPY, static_cast<gint>(m_press->button.button), m_press.get(), -1, -1);
    gtk_target_list_unref(targets);
    if (!context) return std::unexpected("the toolkit would not begin the drag");
    // One press begins one drag.
    m_press.reset();
    return {};
}

void FileDragSource::on_drag_begin(GtkWidget*, GdkDragContext* context, gpointer self) {
    auto* source = static_cast<FileDragSource*>(self);
    if (!source->m_icon) return;
    // The hot spot is the icon's middle, 64,36 for a 128x72 icon. The toolkit takes its own
    // reference, so ours is dropped and the icon serves one drag.
    gtk_drag_set_icon_pixbuf(context, source->m_icon, gdk_pixbuf_get_width(source->m_icon) / 2,
                             gdk_pixbuf_get_height(source->m_icon) / 2);
    g_object_unref(source->m_icon);
    source->m_icon = nullptr;
}

void FileDragSource::on_drag_data_get(GtkWidget*, GdkDragContext*, GtkSelectionData* data, guint info, guint,
                                      gpointer self) {
    if (info != kUriListInfo) return;
    auto* source = static_cast<FileDragSource*>(self);
    // The URI array must end in null; the selection data takes a copy of the text.
    gchar* uris[] = {source->m_uri.data(), nullptr};
    gtk_selection_data_set_uris(data, uris);
}

}  // namespace lumacrest
