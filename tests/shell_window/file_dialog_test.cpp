// Real choosers on the display, answered by keyboard input as a user would: a typed path is the
// answer, Escape is a cancel.

#include "support/temp_dir.h"
#include "window_harness.h"

#include <gtest/gtest.h>

#include <fstream>

namespace lumacrest::test {
namespace {

using namespace std::chrono_literals;

bool chooser_is_shown() {
    GList* windows = gtk_window_list_toplevels();
    bool shown = false;
    for (GList* w = windows; w; w = w->next)
        if (GTK_IS_FILE_CHOOSER_DIALOG(w->data) && gtk_widget_get_mapped(GTK_WIDGET(w->data))) shown = true;
    g_list_free(windows);
    return shown;
}

void type_keys(const std::vector<std::string>& args) {
    std::vector<std::string> argv{"xdotool"};
    argv.insert(argv.end(), args.begin(), args.end());
    ASSERT_EQ(run_pumping(argv).exit_status, 0);
}

// Waits for the chooser to take the keyboard, then types.
void answer_chooser(const std::vector<std::vector<std::string>>& inputs) {
    ASSERT_TRUE(pump_until(chooser_is_shown));
    pump_for(300ms);
    for (const auto& input : inputs) {
        type_keys(input);
        pump_for(150ms);
    }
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
    answer_chooser({{"key", "ctrl+l"}, {"type", "--delay", "20", file.string()}, {"key", "Return"}});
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
    // The name field holds the proposal, selected: a full path typed over it names the file.
    answer_chooser({{"key", "ctrl+a"}, {"type", "--delay", "20", file.string()}, {"key", "Return"}});
    ASSERT_TRUE(pump_until([&] { return saved.has_value(); }));
    EXPECT_EQ(*saved, ChosenPath(file));

    std::optional<PathDialogAnswer> cancelled;
    harness.services().pick_folder([&](PathDialogAnswer given) { cancelled = std::move(given); });
    answer_chooser({{"key", "Escape"}});
    ASSERT_TRUE(pump_until([&] { return cancelled.has_value(); }));
    EXPECT_EQ(*cancelled, std::nullopt);
}

}  // namespace
}  // namespace lumacrest::test
