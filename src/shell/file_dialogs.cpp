/*
 * Builds native choosers and carries their answers back through a callback. A maker function sets
 * up a chooser, show_chooser attaches the callback to its "response" signal and returns, and
 * on_response later runs the callback and releases the chooser. Inside that callback the chooser
 * is still alive, so chosen_paths and chosen_path must read it there and not afterwards.
 */
#include "shell/file_dialogs.h"

#include "shell/file_chooser_filter.h"
#include "shell/glib_handles.h"

#include <memory>

namespace lumacrest {

namespace {

using ChooserDone = std::function<void(GtkFileChooser*)>;

// A native chooser is a plain object with no floating reference, so the caller owns what is
// returned until show_chooser takes it over.
GtkFileChooserNative* make_chooser(GtkWindow* parent, GtkFileChooserAction action) {
    // No title: the toolkit's default for the action stands. Default button labels too.
    GtkFileChooserNative* chooser = gtk_file_chooser_native_new(nullptr, parent, action, nullptr, nullptr);
    gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(chooser), TRUE);
    return chooser;
}

// The new filter is floating and the chooser sinks it, so nothing is left to release here.
void set_only_filter(GtkFileChooserNative* chooser, const FileTypeFilter& filter) {
    gtk_file_chooser_add_filter(GTK_FILE_CHOOSER(chooser), make_file_filter(filter));
}

// A file on a location without a local path yields null from GIO, which becomes an empty
// ChosenPath.
ChosenPath local_path(GFile* file) {
    GCharPtr path(g_file_get_path(file));
    if (!path) return std::nullopt;
    return std::filesystem::path(path.get());
}

void on_response(GtkNativeDialog* dialog, gint response, gpointer data) {
    auto* done = static_cast<ChooserDone*>(data);
    // Taken out first: the chooser's release below frees the closure that holds it.
    ChooserDone answer = std::move(*done);
    *done = nullptr;
    // The caller is GLib's C signal code, which an exception must not unwind through; it would
    // also skip the release below.
    try {
        answer(response == GTK_RESPONSE_ACCEPT ? GTK_FILE_CHOOSER(dialog) : nullptr);
    } catch (...) {}
    // Drops the reference show_chooser was given, and only after the answer has read the chooser.
    // When this is the last one, the closure goes too and delete_done frees the emptied function.
    g_object_unref(dialog);
}

void delete_done(gpointer data, GClosure*) { delete static_cast<ChooserDone*>(data); }

}  // namespace

GtkFileChooserNative* make_open_chooser(GtkWindow* parent, const OpenDialogRequest& request) {
    GtkFileChooserNative* chooser = make_chooser(parent, GTK_FILE_CHOOSER_ACTION_OPEN);
    gtk_file_chooser_set_select_multiple(GTK_FILE_CHOOSER(chooser), request.several_files);
    set_only_filter(chooser, request.filter);
    return chooser;
}

GtkFileChooserNative* make_save_chooser(GtkWindow* parent, const SaveDialogRequest& request) {
    GtkFileChooserNative* chooser = make_chooser(parent, GTK_FILE_CHOOSER_ACTION_SAVE);
    gtk_file_chooser_set_do_overwrite_confirmation(GTK_FILE_CHOOSER(chooser), TRUE);
    gtk_file_chooser_set_current_name(GTK_FILE_CHOOSER(chooser), request.proposed_name.c_str());
    set_only_filter(chooser, request.filter);
    return chooser;
}

GtkFileChooserNative* make_folder_chooser(GtkWindow* parent) {
    return make_chooser(parent, GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER);
}

void show_chooser(GtkFileChooserNative* chooser, std::function<void(GtkFileChooser* accepted)> done) {
    // A chooser released unanswered (the studio quitting) drops `done` with it, which the
    // commands count as a cancel.
    g_signal_connect_data(chooser, "response", G_CALLBACK(on_response), new ChooserDone(std::move(done)), delete_done,
                          GConnectFlags{});
    gtk_native_dialog_show(GTK_NATIVE_DIALOG(chooser));
}

// Entries without a local path stay in the list as empty ones, so the result has as many entries
// as the user chose.
std::vector<ChosenPath> chosen_paths(GtkFileChooser* chooser) {
    std::vector<ChosenPath> paths;
    GSList* files = gtk_file_chooser_get_files(chooser);
    for (GSList* entry = files; entry; entry = entry->next) paths.push_back(local_path(G_FILE(entry->data)));
    // Both the list and the reference on each file belong to the caller.
    g_slist_free_full(files, g_object_unref);
    return paths;
}

ChosenPath chosen_path(GtkFileChooser* chooser) {
    GObjectPtr<GFile> file(gtk_file_chooser_get_file(chooser));
    if (!file) return std::nullopt;
    return local_path(file.get());
}

}  // namespace lumacrest
