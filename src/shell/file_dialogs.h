#pragma once

// The native open, save and folder dialogs, modal and transient for the studio's window. Each is
// shown and returns at once; its answer comes later, on the window's thread.

#include "app/window_services.h"

#include <gtk/gtk.h>

#include <functional>

namespace lumacrest {

// The choosers as they are shown, before they are shown: built apart so that their settings can
// be checked. Each returns a new reference.
GtkFileChooserNative* make_open_chooser(GtkWindow* parent, const OpenDialogRequest& request);
GtkFileChooserNative* make_save_chooser(GtkWindow* parent, const SaveDialogRequest& request);
GtkFileChooserNative* make_folder_chooser(GtkWindow* parent);

// Shows the chooser, taking its reference, and calls `done` once when it is answered: with the
// chooser when the user accepted, with null when the dialog was cancelled or closed.
void show_chooser(GtkFileChooserNative* chooser, std::function<void(GtkFileChooser* accepted)> done);

// The entries of an accepted chooser, each its local path or none when it names no local file.
std::vector<ChosenPath> chosen_paths(GtkFileChooser* chooser);
ChosenPath chosen_path(GtkFileChooser* chooser);

}  // namespace lumacrest
