/*
 * Keeps GTK's main loop turning while a test waits, so that this process can answer the window
 * manager and the programs it launches. Everything rests on pump_until, which alternates between
 * testing a condition and running one loop iteration; the fixed pauses, the subprocess runner and
 * the window manager check are all built on it. The harness opens a real window, puts the services
 * over it and takes both down in reverse order.
 */
#include "window_harness.h"

#include <gdk/gdkx.h>

namespace lumacrest::test {

bool pump_until(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    // The condition is tested before the clock, so one that already holds succeeds without turning
    // the loop.
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        // The iteration does not block, so the time limit is still noticed when no event comes;
        // the 2 ms sleep keeps an idle wait from spinning.
        if (!g_main_context_iteration(nullptr, FALSE)) g_usleep(2000);
    }
    return true;
}

void pump_for(std::chrono::milliseconds time) {
    // The condition never holds, so the whole time is used up.
    pump_until([] { return false; }, time);
}

// The exit status stays -1 when the program cannot start, does not finish within pump_until's
// default limit or is ended by a signal. Only standard output is collected.
ProcessOutput run_pumping(const std::vector<std::string>& argv) {
    std::vector<const gchar*> args;
    for (const auto& arg : argv) args.push_back(arg.c_str());
    // GLib finds the end of the arguments by this null. The pointers before it borrow from `argv`.
    args.push_back(nullptr);
    GError* error = nullptr;
    GSubprocess* process = g_subprocess_newv(args.data(), G_SUBPROCESS_FLAGS_STDOUT_PIPE, &error);
    if (!process) {
        g_error_free(error);
        return {};
    }
    struct Pending {
        bool finished = false;
        GBytes* out = nullptr;
    } pending;
    g_subprocess_communicate_async(
        process, nullptr, nullptr,
        [](GObject* source, GAsyncResult* result, gpointer data) {
            auto* pending = static_cast<Pending*>(data);
            g_subprocess_communicate_finish(G_SUBPROCESS(source), result, &pending->out, nullptr, nullptr);
            pending->finished = true;
        },
        &pending);
    pump_until([&] { return pending.finished; });
    ProcessOutput output;
    // GLib allows the exit queries below only after a wait on the process.
    if (pending.finished) g_subprocess_wait(process, nullptr, nullptr);
    if (pending.finished && g_subprocess_get_if_exited(process))
        output.exit_status = g_subprocess_get_exit_status(process);
    if (pending.out) {
        gsize size = 0;
        const auto* bytes = static_cast<const std::uint8_t*>(g_bytes_get_data(pending.out, &size));
        output.out.assign(bytes, bytes + size);
        g_bytes_unref(pending.out);
    }
    if (!pending.finished) g_subprocess_force_exit(process);
    g_object_unref(process);
    return output;
}

bool wait_for_window_manager() {
    GdkScreen* screen = gdk_screen_get_default();
    // GDK answers from the list of hints the running window manager publishes, so the answer turns
    // true once a manager that supports full screen is up.
    const GdkAtom fullscreen = gdk_atom_intern_static_string("_NET_WM_STATE_FULLSCREEN");
    return pump_until([&] { return gdk_x11_screen_supports_net_wm_hint(screen, fullscreen); });
}

WindowHarness::WindowHarness()
    : m_window(GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL))), m_content(gtk_event_box_new()) {
    gtk_window_set_default_size(m_window, 400, 300);
    gtk_window_move(m_window, 0, 0);
    gtk_container_add(GTK_CONTAINER(m_window), m_content);
    gtk_widget_show_all(GTK_WIDGET(m_window));
    m_services = std::make_unique<GtkWindowServices>(m_window, m_content);
    pump_until([&] { return gtk_widget_get_mapped(GTK_WIDGET(m_window)); });
    // Mapping can come before the window manager has finished placing the window, and tests read
    // screen positions straight away.
    pump_for(std::chrono::milliseconds(100));
}

WindowHarness::~WindowHarness() {
    // The services were given the window and its content, so they go before the widgets are
    // destroyed.
    m_services.reset();
    gtk_widget_destroy(GTK_WIDGET(m_window));
    pump_for(std::chrono::milliseconds(50));
}

std::pair<int, int> WindowHarness::content_origin() const {
    int x = 0;
    int y = 0;
    gdk_window_get_origin(gtk_widget_get_window(GTK_WIDGET(m_window)), &x, &y);
    GtkAllocation allocation;
    // The allocation is relative to the top-level's GdkWindow, whose screen origin was read above,
    // so the two add up.
    gtk_widget_get_allocation(m_content, &allocation);
    return {x + allocation.x, y + allocation.y};
}

}  // namespace lumacrest::test
