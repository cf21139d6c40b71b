/*
 * Turns GTK's drag signals for files from other programs into JSON events for the page. The
 * handlers pass over other drags, feed the rest to the tracker and let apply carry out its
 * reaction: emit steps, schedule a leave or ask for the file list. The list arrives later through
 * drag-data-received and passes through the tracker again. All handlers share the tracker and the
 * id of one pending leave.
 */
#include "shell/os_file_drop.h"

#include "app/native_file_drop.h"
#include "shell/uri_list_paths.h"

#include <string>

namespace lumacrest {

// The signal handlers keep this object's address, so it must stay in place and outlive the web
// view's signals.
OsFileDrop::OsFileDrop(GtkWidget* web_view, ShellContext& shell, std::shared_ptr<EventQueue> events)
    : m_shell(shell), m_events(std::move(events)), m_uri_list(gdk_atom_intern_static_string("text/uri-list")) {
    // Plain connections run before the web view's own handlers, which are connected after.
    g_signal_connect(web_view, "drag-motion", G_CALLBACK(on_motion), this);
    g_signal_connect(web_view, "drag-drop", G_CALLBACK(on_drop), this);
    g_signal_connect(web_view, "drag-data-received", G_CALLBACK(on_data_received), this);
    g_signal_connect(web_view, "drag-leave", G_CALLBACK(on_leave), this);
}

bool OsFileDrop::is_external_file_drag(GdkDragContext* context) const {
    // GTK knows a source widget only for drags begun in this process, which covers the page's own.
    if (gtk_drag_get_source_widget(context) != nullptr) return false;
    for (GList* target = gdk_drag_context_list_targets(context); target; target = target->next)
        if (GDK_POINTER_TO_ATOM(target->data) == m_uri_list) return true;
    return false;
}

gboolean OsFileDrop::on_motion(GtkWidget* widget, GdkDragContext* context, gint x, gint y, guint time, gpointer self) {
    auto* drop = static_cast<OsFileDrop*>(self);
    if (!drop->is_external_file_drag(context)) return FALSE;
    // Tells the source that a copy would be accepted here; without a status the drop would not be
    // offered.
    gdk_drag_status(context, GDK_ACTION_COPY, time);
    drop->apply(drop->m_tracker.motion(x, y), widget, context, time);
    return TRUE;
}

gboolean OsFileDrop::on_drop(GtkWidget* widget, GdkDragContext* context, gint x, gint y, guint time, gpointer self) {
    auto* drop = static_cast<OsFileDrop*>(self);
    if (!drop->is_external_file_drag(context)) return FALSE;
    // The leave sent just before this drop is still waiting for its idle turn. Left in place, it
    // would reach the tracker after the drop had begun.
    drop->cancel_deferred_leave();
    drop->apply(drop->m_tracker.drop(x, y), widget, context, time);
    return TRUE;
}

void OsFileDrop::on_data_received(GtkWidget* widget, GdkDragContext* context, gint, gint, GtkSelectionData* data, guint,
                                  guint time, gpointer self) {
    auto* drop = static_cast<OsFileDrop*>(self);
    // With no drag being tracked, the data was not asked for here and stays with the web view.
    if (!drop->is_external_file_drag(context) || !drop->m_tracker.active()) return;
    // This signal has no return value to claim it with, so the emission is stopped by hand to keep
    // the web view's handler from taking the same data.
    g_signal_stop_emission_by_name(widget, "drag-data-received");
    const guchar* bytes = gtk_selection_data_get_data(data);
    const gint length = gtk_selection_data_get_length(data);
    // A failed transfer gives null data or a negative length; both become an empty list, so the
    // tracker still hears that the fetch ended.
    auto paths =
        bytes && length > 0
            ? paths_from_uri_list(std::string(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(length)))
            : std::vector<std::filesystem::path>{};
    // Both values are read before the tracker call, which takes the paths and may change its own
    // phase.
    const bool dropping = drop->m_tracker.dropping();
    const bool any = !paths.empty();
    drop->apply(drop->m_tracker.paths_received(std::move(paths)), widget, context, time);
    // Only a drop ends the drag; a list fetched while hovering leaves it running. FALSE tells the
    // source not to delete its files.
    if (dropping) gtk_drag_finish(context, any, FALSE, time);
}

void OsFileDrop::on_leave(GtkWidget* widget, GdkDragContext* context, guint time, gpointer self) {
    auto* drop = static_cast<OsFileDrop*>(self);
    if (!drop->is_external_file_drag(context)) return;
    g_signal_stop_emission_by_name(widget, "drag-leave");
    drop->apply(drop->m_tracker.leave(), widget, context, time);
}

gboolean OsFileDrop::on_leave_elapsed(gpointer self) {
    auto* drop = static_cast<OsFileDrop*>(self);
    // Returning G_SOURCE_REMOVE destroys this source, so its id is forgotten first. A stale id
    // would block the next deferred leave and make a later cancel remove a source that is gone.
    drop->m_deferred_leave = 0;
    for (const auto& step : drop->m_tracker.leave_elapsed().emit) drop->emit(step);
    return G_SOURCE_REMOVE;
}

// Steps are emitted in the tracker's order. At most one leave is pending at a time, since the
// source is added only while the stored id is zero.
void OsFileDrop::apply(const DropReaction& reaction, GtkWidget* widget, GdkDragContext* context, guint time) {
    for (const auto& step : reaction.emit) emit(step);
    // The toolkit sends the leave right before the drop in the same turn of the loop, so a leave
    // still pending on the next idle turn was a real one.
    if (reaction.defer_leave && m_deferred_leave == 0) m_deferred_leave = g_idle_add(on_leave_elapsed, this);
    // The request returns without the data; on_data_received continues from there.
    if (reaction.fetch_paths) gtk_drag_get_data(widget, context, m_uri_list, time);
}

void OsFileDrop::cancel_deferred_leave() {
    if (m_deferred_leave == 0) return;
    g_source_remove(m_deferred_leave);
    m_deferred_leave = 0;
}

void OsFileDrop::emit(const DropStep& step) {
    NativeFileDropPayload payload;
    switch (step.kind) {
    case DropStep::Kind::Enter: payload = drag_enter_payload(step.paths, step.x, step.y); break;
    case DropStep::Kind::Over: payload = drag_over_payload(step.x, step.y); break;
    case DropStep::Kind::Drop: {
        // Recorded as trusted before the page can learn of the paths.
        const auto& state = m_shell.state();
        // Until the state is published there is no record of dropped paths, and null is passed
        // instead.
        payload = drop_payload(state ? &state->os_dropped_paths : nullptr, step.paths, step.x, step.y);
        break;
    }
    case DropStep::Kind::Leave: payload = drag_leave_payload(); break;
    }
    m_events->push({std::string(kNativeFileDropEvent), to_json_text(payload)});
}

}  // namespace lumacrest
