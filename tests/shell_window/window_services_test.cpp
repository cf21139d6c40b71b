// The window's services on a real window under a virtual display with a window manager: what other
// programs read from the clipboard, the window's full-screen state, the choosers' settings and
// filters, and drags seen by the toolkit and by a real drop target.

#include "delivery/image_pixels.h"
#include "shell/file_chooser_filter.h"
#include "shell/file_dialogs.h"
#include "shell/glib_handles.h"
#include "support/image_fixtures.h"
#include "support/temp_dir.h"
#include "window_harness.h"

#include <gtest/gtest.h>

#include <fstream>

namespace lumacrest::test {
namespace {

using namespace std::chrono_literals;

// Gives each byte a value computed from its index, so shifted rows or swapped channels show up.
// Pixel 0 is 0, 37, 74 with alpha 255; pixel 1 starts with 4 * 37 + 1 = 149 and has alpha 254.
RgbaImage patterned_image(std::uint32_t width, std::uint32_t height) {
    // Alpha varies too, so a premultiplied round trip would show.
    Bytes pixels(std::size_t{width} * height * 4);
    for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<std::uint8_t>((i * 37 + i / 4) % 256);
    // Overwrites every fourth byte of the first pass. Alpha runs from 255 down to 56 and never
    // reaches 0, where a premultiplied copy would lose the colour altogether.
    for (std::size_t i = 3; i < pixels.size(); i += 4) pixels[i] = static_cast<std::uint8_t>(255 - (i / 4) % 200);
    return {.width = width, .height = height, .pixels = std::move(pixels)};
}

// TARGETS is the selection's own list of the formats on offer. This process owns the clipboard and
// has to answer xclip's request, which is why the call goes through run_pumping.
std::string clipboard_targets() {
    const auto listed = run_pumping({"xclip", "-selection", "clipboard", "-t", "TARGETS", "-o"});
    return std::string(listed.out.begin(), listed.out.end());
}

TEST(WindowClipboard, AnotherProgramReadsTheExactImageAsPng) {
    WindowHarness harness;
    // The second, much smaller image also shows that a new copy replaces the one before it.
    for (const auto& [width, height] : {std::pair{1200u, 1600u}, {3u, 1u}}) {
        SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height));
        const RgbaImage image = patterned_image(width, height);
        ASSERT_TRUE(harness.services().copy_image(image));
        EXPECT_NE(clipboard_targets().find("image/png"), std::string::npos);

        // Asking for the PNG target by name makes xclip return the encoded bytes, which are
        // decoded here to compare pixels rather than files.
        const auto read = run_pumping({"xclip", "-selection", "clipboard", "-t", "image/png", "-o"});
        ASSERT_EQ(read.exit_status, 0);
        const auto decoded = decode_png_rgba(read.out);
        ASSERT_TRUE(decoded) << decoded.error();
        EXPECT_EQ(decoded->width, width);
        EXPECT_EQ(decoded->height, height);
        EXPECT_TRUE(decoded->pixels == image.pixels);
    }
}

TEST(WindowClipboard, PixelsThatDoNotFitTheSizeAreRefusedAndTheClipboardKeepsItsImage) {
    WindowHarness harness;
    // This 2 by 2 image is what must still be on the clipboard after all the refusals.
    ASSERT_TRUE(harness.services().copy_image(patterned_image(2, 2)));
    // A 2 by 2 image needs 16 bytes, so 15 is one short. A width of 0x40000000 at four bytes a
    // pixel makes a row of 2^32 bytes, which would wrap to 0 in 32-bit arithmetic.
    const struct {
        const char* name;
        RgbaImage image;
    } cases[] = {
        {"no pixels", {.width = 0, .height = 0, .pixels = {}}},
        {"short of bytes", {.width = 2, .height = 2, .pixels = Bytes(15)}},
        {"too wide for the toolkit", {.width = 0x40000000u, .height = 1, .pixels = Bytes(4)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto copied = harness.services().copy_image(c.image);
        ASSERT_FALSE(copied);
        // The failure has to name the write step and carry a text, whichever of the bad sizes
        // caused it.
        EXPECT_EQ(copied.error().step, ClipboardFailure::Step::Write);
        EXPECT_FALSE(copied.error().text.empty());
    }
    // Read by another program, so it shows what the display really offers and not just what the
    // services remember.
    const auto read = run_pumping({"xclip", "-selection", "clipboard", "-t", "image/png", "-o"});
    const auto decoded = decode_png_rgba(read.out);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->width, 2u);
}

// GDK updates this state from the display's events, so it changes only while the main loop turns.
// The window must be realized.
bool is_fullscreen(GtkWindow* window) {
    return gdk_window_get_state(gtk_widget_get_window(GTK_WIDGET(window))) & GDK_WINDOW_STATE_FULLSCREEN;
}

TEST(WindowFullScreen, EntersAndLeavesAndAskingTwiceIsHarmless) {
    ASSERT_TRUE(wait_for_window_manager());
    WindowHarness harness;
    GtkWindow* window = harness.window();
    harness.services().set_fullscreen(true);
    ASSERT_TRUE(pump_until([&] { return is_fullscreen(window); }));
    harness.services().set_fullscreen(true);
    // A repeated request should change nothing, so there is no event to wait for; the pause gives
    // a wrong toggle time to show.
    pump_for(200ms);
    EXPECT_TRUE(is_fullscreen(window));
    harness.services().set_fullscreen(false);
    EXPECT_TRUE(pump_until([&] { return !is_fullscreen(window); }));
    // The same check in the other direction: asking to leave when already out must not enter full
    // screen.
    harness.services().set_fullscreen(false);
    pump_for(200ms);
    EXPECT_FALSE(is_fullscreen(window));
}

// Asks the filter directly, with no chooser and no file on disk. `contains` tells GTK which fields
// of the info are filled in, and pattern rules match against the display name.
bool filter_admits(GtkFileFilter* filter, const char* name) {
    GtkFileFilterInfo info{};
    info.contains = static_cast<GtkFileFilterFlags>(GTK_FILE_FILTER_DISPLAY_NAME | GTK_FILE_FILTER_FILENAME);
    // Kept in a variable because the info only borrows the pointer until the filter has answered.
    const std::string path = std::string("/tmp/") + name;
    info.filename = path.c_str();
    info.display_name = name;
    return gtk_file_filter_filter(filter, &info);
}

TEST(FileChooserFilter, AdmitsItsExtensionsInAnyLetterCaseAndNothingElse) {
    const FileTypeFilter images{.name = "封面参考图片", .extensions = {"png", "jpg", "jpeg", "webp"}};
    // A new filter has a floating reference; sinking it makes this test the owner, and the unref
    // at the end releases it.
    GtkFileFilter* filter = g_object_ref_sink(make_file_filter(images));
    EXPECT_STREQ(gtk_file_filter_get_name(filter), "封面参考图片");
    // The refused names pin down both ends of the pattern: "png" has no dot before the extension,
    // while "a.pngx" and "a.png.txt" go on after it.
    const struct {
        const char* name;
        bool admitted;
    } cases[] = {
        {"a.png", true},      {"a.PNG", true},   {"a.Png", true},  {"a.jpg", true},
        {"b.JPEG", true},     {"c.WebP", true},  {"d.txt", false}, {"png", false},
        {"a.png.txt", false}, {"a.pngx", false}, {"a.gif", false}, {"封面.JPG", true},
    };
    for (const auto& c : cases) EXPECT_EQ(filter_admits(filter, c.name), c.admitted) << c.name;
    g_object_unref(filter);
}

// A digit has no second case and stands without brackets, so "mp4" ends in a plain 4.
TEST(FileChooserFilter, PatternsSpellEachLetterInBothCases) {
    EXPECT_EQ(case_insensitive_pattern("png"), "*.[pP][nN][gG]");
    EXPECT_EQ(case_insensitive_pattern("mp4"), "*.[mM][pP]4");
}

// The caller frees the list itself with g_slist_free, but not the filters in it, which the chooser
// keeps.
GSList* filters_of(GtkFileChooserNative* chooser) { return gtk_file_chooser_list_filters(GTK_FILE_CHOOSER(chooser)); }

void expect_only_filter(GtkFileChooserNative* chooser, const char* name) {
    GSList* filters = filters_of(chooser);
    ASSERT_EQ(g_slist_length(filters), 1u);
    auto* filter = GTK_FILE_FILTER(filters->data);
    EXPECT_STREQ(gtk_file_filter_get_name(filter), name);
    // The upper-case name shows that the chooser received the case-insensitive filter and not just
    // its label.
    EXPECT_TRUE(filter_admits(filter, "x.PNG"));
    g_slist_free(filters);
}

TEST(FileChoosers, AreModalForTheWindowWithTheirOneFilter) {
    WindowHarness harness;
    // The choosers are built and inspected but never shown, so nothing here waits for the main
    // loop. Both values are tried because a fixed setting would pass with one of them.
    for (const bool several : {false, true}) {
        GtkFileChooserNative* open = make_open_chooser(
            harness.window(), {.several_files = several, .filter = {.name = "图片文件", .extensions = {"png"}}});
        EXPECT_EQ(gtk_file_chooser_get_action(GTK_FILE_CHOOSER(open)), GTK_FILE_CHOOSER_ACTION_OPEN);
        EXPECT_EQ(gtk_file_chooser_get_select_multiple(GTK_FILE_CHOOSER(open)), several);
        EXPECT_TRUE(gtk_native_dialog_get_modal(GTK_NATIVE_DIALOG(open)));
        EXPECT_EQ(gtk_native_dialog_get_transient_for(GTK_NATIVE_DIALOG(open)), harness.window());
        expect_only_filter(open, "图片文件");
        g_object_unref(open);
    }

    GtkFileChooserNative* save = make_save_chooser(
        harness.window(),
        {.proposed_name = "夏日 封面_3x4.png", .filter = {.name = "PNG 高清封面", .extensions = {"png"}}});
    EXPECT_EQ(gtk_file_chooser_get_action(GTK_FILE_CHOOSER(save)), GTK_FILE_CHOOSER_ACTION_SAVE);
    EXPECT_TRUE(gtk_file_chooser_get_do_overwrite_confirmation(GTK_FILE_CHOOSER(save)));
    // GTK returns a newly allocated string here, so it is held in a handle rather than a bare
    // pointer.
    GCharPtr name(gtk_file_chooser_get_current_name(GTK_FILE_CHOOSER(save)));
    EXPECT_STREQ(name.get(), "夏日 封面_3x4.png");
    EXPECT_TRUE(gtk_native_dialog_get_modal(GTK_NATIVE_DIALOG(save)));
    expect_only_filter(save, "PNG 高清封面");
    g_object_unref(save);

    GtkFileChooserNative* folder = make_folder_chooser(harness.window());
    EXPECT_EQ(gtk_file_chooser_get_action(GTK_FILE_CHOOSER(folder)), GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER);
    // An empty GSList is a null pointer, which g_slist_free accepts.
    GSList* none = filters_of(folder);
    EXPECT_EQ(none, nullptr);
    g_slist_free(none);
    g_object_unref(folder);
}

// The longest side is brought down to 128 and the other follows: 1200 by 1600 is scaled by 128 /
// 1600 = 0.08 to 96 by 128. 64 by 40 already fits and is not enlarged. For 4000 by 10 the height
// works out at 0.32 and is held at 1, since a pixbuf needs at least one row.
TEST(DragIcon, FitsTheLongestSideWithinTheLimitAndKeepsSmallPreviews) {
    const struct {
        std::uint32_t width, height;
        int icon_width, icon_height;
    } cases[] = {{1200, 1600, 96, 128}, {1600, 900, 128, 72}, {64, 40, 64, 40}, {4000, 10, 128, 1}};
    for (const auto& c : cases) {
        // The test owns the returned pixbuf and releases it at the end of each round.
        GdkPixbuf* icon = drag_icon_from(patterned_image(c.width, c.height));
        ASSERT_NE(icon, nullptr);
        EXPECT_EQ(gdk_pixbuf_get_width(icon), c.icon_width) << c.width << "x" << c.height;
        EXPECT_EQ(gdk_pixbuf_get_height(icon), c.icon_height) << c.width << "x" << c.height;
        g_object_unref(icon);
    }
}

}  // namespace
}  // namespace lumacrest::test
