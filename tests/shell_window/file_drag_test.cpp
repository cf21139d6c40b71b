// Drags of a file out of a real window: begun only from a held press, offering the file's URI for
// copying, and dropped on a real drop target elsewhere on the display.

#include "support/temp_dir.h"
#include "window_harness.h"

#include <gtest/gtest.h>

#include <fstream>

namespace lumacrest::test {
namespace {

using namespace std::chrono_literals;

// A failed assertion here returns from this helper alone, so the calling test records the failure
// and goes on. A program that cannot start or runs out of time keeps the exit status -1 and fails
// in the same way.
void xdotool(std::vector<std::string> args) {
    args.insert(args.begin(), "xdotool");
    ASSERT_EQ(run_pumping(args).exit_status, 0);
}

void move_pointer(int x, int y) { xdotool({"mousemove", std::to_string(x), std::to_string(y)}); }

// Counts the presses and releases the content has seen, so a test knows the display delivered them.
struct ButtonWatch {
    // Both counters only grow, so a test that clicks twice has to expect the running totals.
    int presses = 0;
    int releases = 0;
    // The handlers keep this object's address, so it has to stay in place for as long as the
    // content can receive button events.
    explicit ButtonWatch(GtkWidget* content) {
        g_signal_connect(content, "button-press-event", G_CALLBACK(+[](GtkWidget*, GdkEvent*, gpointer self) {
                             ++static_cast<ButtonWatch*>(self)->presses;
                             // FALSE lets the press travel on to the content's other handlers;
                             // TRUE would end its delivery here.
                             return FALSE;
                         }),
                         this);
        g_signal_connect(content, "button-release-event", G_CALLBACK(+[](GtkWidget*, GdkEvent*, gpointer self) {
                             ++static_cast<ButtonWatch*>(self)->releases;
                             return FALSE;
                         }),
                         this);
    }
};

// What the toolkit made of the drag on its source.
struct BegunDrag {
    bool begun = false;
    // Filled during drag-begin, in the order in which the context lists them.
    std::vector<std::string> targets;
    // Stays 0 until the drag ends, so read it only once `ended` is true.
    GdkDragAction actions = GdkDragAction(0);
    bool ended = false;
};

// Connect before asking for the drag: drag-begin is emitted while the drag is being started, and a
// later connection would miss it. `drag` is held by address and must outlive the source's signals.
void watch_drags(GtkWidget* source, BegunDrag& drag) {
    g_signal_connect(source, "drag-begin", G_CALLBACK(+[](GtkWidget*, GdkDragContext* context, gpointer data) {
                         auto* drag = static_cast<BegunDrag*>(data);
                         drag->begun = true;
                         // The list belongs to the context and is not freed, while each atom name
                         // is a new string that is.
                         for (GList* t = gdk_drag_context_list_targets(context); t; t = t->next) {
                             gchar* name = gdk_atom_name(GDK_POINTER_TO_ATOM(t->data));
                             drag->targets.emplace_back(name);
                             g_free(name);
                         }
                     }),
                     &drag);
    // The offered actions are known to the context only once the pointer has moved.
    g_signal_connect(source, "drag-end", G_CALLBACK(+[](GtkWidget*, GdkDragContext* context, gpointer data) {
                         static_cast<BegunDrag*>(data)->actions = gdk_drag_context_get_actions(context);
                         static_cast<BegunDrag*>(data)->ended = true;
                     }),
                     &drag);
}

// A second window that takes dropped file lists, as a file manager would.
class DropTarget {
public:
    // The window is placed at x = 600, clear of the harness window, which is 400 wide from x = 0.
    // GTK_DEST_DEFAULT_ALL leaves the motion replies, the data request and the finishing of the
    // drop to GTK, so receiving the data is the one step handled here.
    DropTarget() : m_window(GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL))), m_area(gtk_event_box_new()) {
        gtk_window_set_default_size(m_window, 300, 300);
        gtk_window_move(m_window, 600, 0);
        gtk_container_add(GTK_CONTAINER(m_window), m_area);
        GtkTargetEntry entry{const_cast<gchar*>("text/uri-list"), 0, 0};
        gtk_drag_dest_set(m_area, GTK_DEST_DEFAULT_ALL, &entry, 1, GDK_ACTION_COPY);
        g_signal_connect(m_area, "drag-data-received", G_CALLBACK(on_received), this);
        gtk_widget_show_all(GTK_WIDGET(m_window));
        // The area's GdkWindow and its final size, which centre() reads, are there once the window
        // is mapped.
        pump_until([&] { return gtk_widget_get_mapped(GTK_WIDGET(m_window)); });
    }
    ~DropTarget() { gtk_widget_destroy(GTK_WIDGET(m_window)); }

    // The point to release over, in screen coordinates. The event box has a GdkWindow of its own,
    // so its origin needs no allocation offset: an area of 300 by 300 with its origin at (600, 0)
    // gives (750, 150).
    std::pair<int, int> centre() const {
        int x = 0;
        int y = 0;
        gdk_window_get_origin(gtk_widget_get_window(m_area), &x, &y);
        return {x + gtk_widget_get_allocated_width(m_area) / 2, y + gtk_widget_get_allocated_height(m_area) / 2};
    }
    const std::vector<std::string>& uris() const { return m_uris; }
    GdkDragAction action() const { return m_action; }
    GdkDragAction offered() const { return m_offered; }

private:
    static void on_received(GtkWidget*, GdkDragContext* context, gint, gint, GtkSelectionData* data, guint, guint,
                            gpointer self) {
        auto* target = static_cast<DropTarget*>(self);
        // Null when the data holds no URI list; the loop then adds nothing, and g_strfreev accepts
        // null.
        gchar** uris = gtk_selection_data_get_uris(data);
        for (gchar** uri = uris; uri && *uri; ++uri) target->m_uris.emplace_back(*uri);
        g_strfreev(uris);
        // The actions are copied out while the context is at hand, because the test reads them
        // after the drag is over.
        target->m_action = gdk_drag_context_get_selected_action(context);
        target->m_offered = gdk_drag_context_get_actions(context);
    }

    GtkWindow* m_window;
    GtkWidget* m_area;
    // Successive drops append here, so the test's comparison with a single URI also catches a file
    // delivered twice.
    std::vector<std::string> m_uris;
    GdkDragAction m_action = GdkDragAction(0);
    GdkDragAction m_offered = GdkDragAction(0);
};

// The space and the non-ASCII letters have to be percent-escaped in a URI, so a path merely
// prefixed with a scheme would not match uri_of().
std::filesystem::path write_cover(const TempDir& dir) {
    const auto file = dir / "夏日 封面.png";
    std::ofstream(file) << "cover";
    return file;
}

// The path must be absolute, since GLib makes no URI from a relative one. A space comes out as
// %20.
std::string uri_of(const std::filesystem::path& file) {
    gchar* uri = g_filename_to_uri(file.c_str(), nullptr, nullptr);
    std::string text(uri);
    g_free(uri);
    return text;
}

TEST(FileDrag, WithoutAHeldButtonTheDragIsRefusedWithAText) {
    WindowHarness harness;
    TempDir dir;
    const auto file = write_cover(dir);
    ButtonWatch buttons(harness.content());
    BegunDrag drag;
    watch_drags(harness.services().drag_source().source(), drag);

    // No button event has reached the content yet, so this covers the state right after the window
    // opens.
    const auto never_pressed = harness.services().start_file_drag(file, std::nullopt);
    ASSERT_FALSE(never_pressed);
    EXPECT_FALSE(never_pressed.error().empty());

    // Pressed and released: a drag begun now would cling to the pointer.
    const auto [x, y] = harness.content_origin();
    move_pointer(x + 50, y + 50);
    xdotool({"click", "1"});
    // Waiting for the release proves that the whole click has been handled. Without it the next
    // call could run before the press arrived and would only repeat the case above.
    ASSERT_TRUE(pump_until([&] { return buttons.releases == 1; }));
    EXPECT_FALSE(harness.services().start_file_drag(file, std::nullopt));
    // Covers both refused calls: neither may have started a toolkit drag on its way to the
    // refusal.
    EXPECT_FALSE(drag.begun);
}

TEST(FileDrag, AHeldPressDragsTheFileAsItsUriForCopyingOntoARealDropTarget) {
    WindowHarness harness;
    DropTarget target;
    TempDir dir;
    const auto file = write_cover(dir);
    ButtonWatch buttons(harness.content());
    BegunDrag drag;
    watch_drags(harness.services().drag_source().source(), drag);

    const auto [x, y] = harness.content_origin();
    move_pointer(x + 50, y + 50);
    xdotool({"mousedown", "1"});
    // The button is down on the display before this process hears of it, so the drag may be asked
    // for only after the press event has been counted. It stays down until the mouseup below.
    ASSERT_TRUE(pump_until([&] { return buttons.presses == 1; }));

    // Four bytes a pixel: 300 * 400 * 4 = 480000 bytes, each 200.
    RgbaImage preview{.width = 300, .height = 400, .pixels = Bytes(300 * 400 * 4, 200)};
    const auto begun = harness.services().start_file_drag(file, std::move(preview));
    ASSERT_TRUE(begun) << begun.error();
    ASSERT_TRUE(drag.begun);
    EXPECT_EQ(drag.targets, std::vector<std::string>{"text/uri-list"});
    // One press begins one drag.
    EXPECT_FALSE(harness.services().start_file_drag(file, std::nullopt));

    const auto [tx, ty] = target.centre();
    // The pointer travels in ten stages because the drag follows motion events, which also tell
    // the target that something is above it. With x = 0 and tx = 750 the stages are 120, 190 and
    // so on up to 750; multiplying before dividing makes the last one land exactly on the centre.
    for (int step = 1; step <= 10; ++step) {
        move_pointer(x + 50 + (tx - x - 50) * step / 10, y + 50 + (ty - y - 50) * step / 10);
        pump_for(30ms);
    }
    // Gives the target time to answer the last motion, since a release before it has accepted the
    // drag would not drop.
    pump_for(100ms);
    xdotool({"mouseup", "1"});
    // The target's data and the source's drag-end are separate events, and the checks below read
    // what both left behind.
    ASSERT_TRUE(pump_until([&] { return !target.uris().empty() && drag.ended; }));
    EXPECT_EQ(target.uris(), std::vector<std::string>{uri_of(file)});
    EXPECT_EQ(target.action(), GDK_ACTION_COPY);
    EXPECT_EQ(target.offered(), GDK_ACTION_COPY);
    EXPECT_EQ(drag.actions, GDK_ACTION_COPY);
}

}  // namespace
}  // namespace lumacrest::test
