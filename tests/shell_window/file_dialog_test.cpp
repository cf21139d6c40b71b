// Real choosers on the display, answered by keyboard input as a user would: a typed path is the
// answer, Escape is a cancel.

#include "support/temp_dir.h"
#include "window_harness.h"

#include <gtest/gtest.h>

#include <fstream>

namespace lumacrest::test {
namespace {

GtkWindow* shown_chooser() {
    GList* windows = gtk_window_list_toplevels();
    GtkWindow* shown = nullptr;
    for (GList* w = windows; w; w = w->next)
        if (GTK_IS_FILE_CHOOSER_DIALOG(w->data) && gtk_widget_get_mapped(GTK_WIDGET(w->data)))
            shown = GTK_WINDOW(w->data);
    g_list_free(windows);
    return shown;
}

// The text field that has the chooser's keyboard focus, if one has.
GtkEntry* focused_entry() {
    GtkWindow* chooser = shown_chooser();
    if (!chooser || !gtk_window_is_active(chooser)) return nullptr;
    GtkWidget* focus = gtk_window_get_focus(chooser);
    return focus && GTK_IS_ENTRY(focus) && gtk_widget_get_mapped(focus) ? GTK_ENTRY(focus) : nullptr;
}

void type_keys(const std::vector<std::string>& args) {
    std::vector<std::string> argv{"xdotool"};
    argv.insert(argv.end(), args.begin(), args.end());
    ASSERT_EQ(run_pumping(argv).exit_status, 0);
}

// Each step waits for what the one before it did, never for a fixed time: on a busy machine the
// chooser takes the keyboard, opens its location field or shows typed text late.
void wait_until_chooser_has_keyboard() {
    ASSERT_TRUE(pump_until([] { return shown_chooser() && gtk_window_is_active(shown_chooser()); }));
}

// Types a whole path into the focused field, over whatever it held, and answers with Return once
// the field shows it and its completion has had a moment to settle (Return pressed while the
// completion pop-up opens goes to the pop-up).
void enter_path(const std::string& path) {
    using namespace std::chrono_literals;
    ASSERT_TRUE(pump_until([] { return focused_entry() != nullptr; })) << "no text field has the keyboard";
    type_keys({"key", "ctrl+a"});
    type_keys({"type", "--delay", "20", path});
    ASSERT_TRUE(pump_until([&] {
        GtkEntry* entry = focused_entry();
        return entry && path == gtk_entry_get_text(entry);
    })) << "the field never showed " << path;
    pump_for(150ms);
    type_keys({"key", "Return"});
}

TEST(FileDialogs, ATypedPathAnswersTheOpenChooser) {
    ASSERT_TRUE(wait_for_window_manager());
    WindowHarness harness;
    TempDir dir;
    const auto file = dir / "Cover.PNG";
    std::ofstream(file) << "x";

    std::optional<OpenDialogAnswer> answer;
    harness.services().open_files({.several_files = false, .filter = {.name = "图片文件", .extensions = {"png"}}},
                                  [&](OpenDialogAnswer given) { answer = std::move(given); });
    // Ctrl+L opens the location field, which takes a whole path.
    wait_until_chooser_has_keyboard();
    type_keys({"key", "ctrl+l"});
    enter_path(file.string());
    ASSERT_TRUE(pump_until([&] { return answer.has_value(); }));
    ASSERT_TRUE(answer->has_value());
    EXPECT_EQ(**answer, std::vector<ChosenPath>{file});
}

TEST(FileDialogs, ATypedNameAnswersTheSaveChooserAndEscapeCancels) {
    ASSERT_TRUE(wait_for_window_manager());
    WindowHarness harness;
    TempDir dir;
    // Typed text stays ASCII: xdotool drops remapped non-ASCII keys now and then.
    const auto file = dir / "export.png";

    std::optional<PathDialogAnswer> saved;
    harness.services().save_file(
        {.proposed_name = "封面.png", .filter = {.name = "PNG 高清封面", .extensions = {"png"}}},
        [&](PathDialogAnswer given) { saved = std::move(given); });
    // The name field holds the proposal: a full path typed over it names the file.
    wait_until_chooser_has_keyboard();
    enter_path(file.string());
    ASSERT_TRUE(pump_until([&] { return saved.has_value(); }));
    EXPECT_EQ(*saved, ChosenPath(file));

    std::optional<PathDialogAnswer> cancelled;
    harness.services().pick_folder([&](PathDialogAnswer given) { cancelled = std::move(given); });
    wait_until_chooser_has_keyboard();
    type_keys({"key", "Escape"});
    ASSERT_TRUE(pump_until([&] { return cancelled.has_value(); }));
    EXPECT_EQ(*cancelled, std::nullopt);
}

}  // namespace
}  // namespace lumacrest::test
