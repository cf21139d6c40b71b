// Another program's window offering files as text/uri-list when dragged, as a file manager does.
// The file-drop test moves the pointer with xdotool from this window onto the studio's.
//
//   drop_source X Y PATH...
//
// The window is placed at X, Y (the test's X server has no window manager). "ready" is printed
// once the window is on screen, "drag-begin", "data-get" and "drag-end" as the drag goes on.
#include <gtk/gtk.h>

#include <stdio.h>
#include <stdlib.h>

static gchar** uris;

static void say(const char* what) {
    printf("%s\n", what);
    fflush(stdout);
}

static void on_drag_begin(GtkWidget* widget, GdkDragContext* context, gpointer data) {
    (void)widget, (void)context, (void)data;
    say("drag-begin");
}

static void on_drag_data_get(GtkWidget* widget, GdkDragContext* context, GtkSelectionData* selection, guint info,
                             guint time, gpointer data) {
    (void)widget, (void)context, (void)info, (void)time, (void)data;
    gtk_selection_data_set_uris(selection, uris);
    say("data-get");
}

static void on_drag_end(GtkWidget* widget, GdkDragContext* context, gpointer data) {
    (void)widget, (void)context, (void)data;
    say("drag-end");
}

static gboolean on_mapped(GtkWidget* widget, GdkEvent* event, gpointer data) {
    (void)widget, (void)event, (void)data;
    say("ready");
    return FALSE;
}

int main(int argc, char** argv) {
    gtk_init(&argc, &argv);
    if (argc < 4) {
        fprintf(stderr, "usage: drop_source X Y PATH...\n");
        return 2;
    }
    uris = g_new0(gchar*, argc - 2);
    for (int i = 3; i < argc; ++i) uris[i - 3] = g_filename_to_uri(argv[i], NULL, NULL);

    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(window), 160, 160);
    gtk_window_move(GTK_WINDOW(window), atoi(argv[1]), atoi(argv[2]));
    GtkWidget* box = gtk_event_box_new();
    gtk_container_add(GTK_CONTAINER(box), gtk_label_new("files"));
    gtk_container_add(GTK_CONTAINER(window), box);

    GtkTargetEntry target = {"text/uri-list", GTK_TARGET_OTHER_APP, 0};
    gtk_drag_source_set(box, GDK_BUTTON1_MASK, &target, 1, GDK_ACTION_COPY);
    g_signal_connect(box, "drag-begin", G_CALLBACK(on_drag_begin), NULL);
    g_signal_connect(box, "drag-data-get", G_CALLBACK(on_drag_data_get), NULL);
    g_signal_connect(box, "drag-end", G_CALLBACK(on_drag_end), NULL);
    g_signal_connect(window, "map-event", G_CALLBACK(on_mapped), NULL);
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), NULL);
    gtk_widget_show_all(window);
    gtk_main();
    return 0;
}
