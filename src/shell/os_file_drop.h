#pragma once

// Files dragged onto the web view from another program become the page's drop events. The page's
// own drags, and drags that offer no file list, stay with the web view.

#include "app/pushed_events.h"
#include "shell/drop_tracker.h"
#include "shell/main_thread_services.h"

#include <gtk/gtk.h>

#include <memory>

namespace lumacrest {

class OsFileDrop {
public:
    OsFileDrop(GtkWidget* web_view, ShellContext& shell, std::shared_ptr<EventQueue> events);
    OsFileDrop(const OsFileDrop&) = delete;
    OsFileDrop& operator=(const OsFileDrop&) = delete;

private:
    static gboolean on_motion(GtkWidget* widget, GdkDragContext* context, gint x, gint y, guint time, gpointer self);
    static gboolean on_drop(GtkWidget* widget, GdkDragContext* context, gint x, gint y, guint time, gpointer self);
    static void on_data_received(GtkWidget* widget, GdkDragContext* context, gint x, gint y, GtkSelectionData* data,
                                 guint info, guint time, gpointer self);
    static void on_leave(GtkWidget* widget, GdkDragContext* context, guint time, gpointer self);
    static gboolean on_leave_elapsed(gpointer self);

    bool is_external_file_drag(GdkDragContext* context) const;
    void apply(const DropReaction& reaction, GtkWidget* widget, GdkDragContext* context, guint time);
    void emit(const DropStep& step);
    void cancel_deferred_leave();

    ShellContext& m_shell;
    std::shared_ptr<EventQueue> m_events;
    GdkAtom m_uri_list;
    DropTracker m_tracker;
    guint m_deferred_leave = 0;
};

}  // namespace lumacrest
