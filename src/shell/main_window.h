#pragma once

// The studio's one window, made from the host configuration's window settings.

#include "shell/host_configuration.h"

#include <gtk/gtk.h>

namespace lumacrest {

// An application window holding the web view; it is shown, not yet loaded.
GtkWindow* create_main_window(GtkApplication* application, const WindowSettings& settings, GtkWidget* web_view);

}  // namespace lumacrest
