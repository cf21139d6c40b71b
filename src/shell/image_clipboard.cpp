/*
 * Wraps raw RGBA pixels in a pixbuf without copying them and offers it on the system clipboard.
 * put_image_on_clipboard tells a missing display (Open) from an unusable image (Write), and
 * store_clipboard_for_exit is meant for the end of the process, while the display is still open.
 */
#include "shell/image_clipboard.h"

#include "shell/glib_handles.h"

#include <gtk/gtk.h>

#include <climits>
#include <cstdint>

namespace lumacrest {

namespace {

constexpr std::uint64_t kBytesPerPixel = 4;

// Deletes the Bytes object that owns the pixels, not the raw pointer, which points into it.
void free_pixels(guchar*, gpointer pixels) { delete static_cast<Bytes*>(pixels); }

}  // namespace

std::expected<GdkPixbuf*, std::string> pixbuf_from_rgba(RgbaImage image) {
    // Worked out in 64 bits, so a huge width cannot wrap before the INT_MAX check. That check also
    // bounds the product below: 1920x1080 has rows of 7680 bytes and needs exactly 8294400.
    const std::uint64_t row_bytes = std::uint64_t{image.width} * kBytesPerPixel;
    if (image.width == 0 || image.height == 0) return std::unexpected("the image has no pixels");
    if (row_bytes > INT_MAX || image.height > INT_MAX) return std::unexpected("the image is too large for a pixbuf");
    if (image.pixels.size() != row_bytes * image.height)
        return std::unexpected("the pixel bytes do not match the image's width and height");
    // Moved to the heap because the pixbuf only borrows the bytes; free_pixels deletes them when
    // its last reference goes.
    auto* pixels = new Bytes(std::move(image.pixels));
    return gdk_pixbuf_new_from_data(pixels->data(), GDK_COLORSPACE_RGB, TRUE, 8, static_cast<int>(image.width),
                                    static_cast<int>(image.height), static_cast<int>(row_bytes), free_pixels, pixels);
}

std::expected<void, ClipboardFailure> put_image_on_clipboard(RgbaImage image) {
    GdkDisplay* display = gdk_display_get_default();
    GtkClipboard* clipboard = display ? gtk_clipboard_get_for_display(display, GDK_SELECTION_CLIPBOARD) : nullptr;
    if (!clipboard)
        return std::unexpected(ClipboardFailure{.step = ClipboardFailure::Step::Open, .text = "no display is open"});
    auto pixbuf = pixbuf_from_rgba(std::move(image));
    if (!pixbuf)
        return std::unexpected(ClipboardFailure{.step = ClipboardFailure::Step::Write, .text = pixbuf.error()});
    // The clipboard keeps a reference of its own, and this handle drops ours on return.
    GObjectPtr<GdkPixbuf> held(*pixbuf);
    gtk_clipboard_set_image(clipboard, held.get());
    // Every target the image was offered in may be kept by a clipboard manager.
    gtk_clipboard_set_can_store(clipboard, nullptr, 0);
    return {};
}

void store_clipboard_for_exit() {
    GdkDisplay* display = gdk_display_get_default();
    if (!display) return;
    gtk_clipboard_store(gtk_clipboard_get_for_display(display, GDK_SELECTION_CLIPBOARD));
}

}  // namespace lumacrest
