#pragma once

// Images for the system clipboard (the CLIPBOARD selection), offered in every image type the
// toolkit can write, and left to a clipboard manager when the studio quits.

#include "app/window_services.h"

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <expected>
#include <string>

namespace lumacrest {

// A pixbuf that takes over the image's pixels, or why the image cannot be one.
std::expected<GdkPixbuf*, std::string> pixbuf_from_rgba(RgbaImage image);

std::expected<void, ClipboardFailure> put_image_on_clipboard(RgbaImage image);

// Hands what the studio holds on the clipboard to a clipboard manager, if one runs, so that it
// outlives the process.
void store_clipboard_for_exit();

}  // namespace lumacrest
