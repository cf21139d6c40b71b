/*
 * Builds the GTK window from its settings, gives it the built-in icon, places the web view inside
 * and shows both. Size limits and the initial state are set before the window appears. An icon
 * that is missing or cannot be decoded is skipped, and the window opens without it.
 */
#include "shell/main_window.h"

#include "shell/glib_handles.h"
#include "shell/page_assets.h"

namespace lumacrest {

namespace {

// The icon comes from the compiled-in table, like everything else the window shows.
void set_window_icon(GtkWindow* window) {
    const auto icon = load_page_asset("/builtin/app-icon.png");
    if (!icon) return;
    GObjectPtr<GdkPixbufLoader> loader(gdk_pixbuf_loader_new());
    // Closing tells the loader that no more data follows, so a truncated image is noticed here.
    const bool decoded = gdk_pixbuf_loader_write(loader.get(), icon->bytes.data(), icon->bytes.size(), nullptr) &&
                         gdk_pixbuf_loader_close(loader.get(), nullptr);
    if (!decoded) return;
    // The loader owns the pixbuf and the window takes its own reference, so the loader may go at
    // the end of this scope.
    if (GdkPixbuf* pixbuf = gdk_pixbuf_loader_get_pixbuf(loader.get())) gtk_window_set_icon(window, pixbuf);
}

}  // namespace

GtkWindow* create_main_window(GtkApplication* application, const WindowSettings& settings, GtkWidget* web_view) {
    auto* window = GTK_WINDOW(gtk_application_window_new(application));
    gtk_window_set_title(window, settings.title.c_str());
    gtk_window_set_role(window, settings.label.c_str());
    gtk_window_set_default_size(window, settings.width, settings.height);
    GdkGeometry minimum{};
    minimum.min_width = settings.min_width;
    minimum.min_height = settings.min_height;
    // The mask makes GTK read only the minimum size; the other, zeroed fields are ignored.
    gtk_window_set_geometry_hints(window, nullptr, &minimum, GDK_HINT_MIN_SIZE);
    gtk_window_set_resizable(window, settings.resizable);
    gtk_window_set_decorated(window, settings.decorations);
    gtk_window_set_position(window, settings.centered ? GTK_WIN_POS_CENTER : GTK_WIN_POS_NONE);
    // Asked for before the window is shown, so it opens in this state instead of changing visibly.
    if (settings.maximized) gtk_window_maximize(window);
    if (settings.fullscreen) gtk_window_fullscreen(window);
    set_window_icon(window);
    gtk_container_add(GTK_CONTAINER(window), web_view);
    gtk_widget_show_all(GTK_WIDGET(window));
    return window;
}

}  // namespace lumacrest
