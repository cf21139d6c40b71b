// Files dragged from another program's window onto the studio's reach the page as drop events:
// a real X drag between two processes, the pointer moved by xdotool.

#include "e2e/os_drag.h"
#include "e2e/studio_test.h"

#include "support/image_fixtures.h"

#include <fstream>
#include <thread>

namespace lumacrest::test {
namespace {

// Needs window.__e2e in the page, and must finish before the drag begins, or early events would be
// missed.
constexpr std::string_view kListen = R"js(
await window.__e2e.listen('lumacrest://native-file-drop');
return true;
)js";

// Answers every drop event collected so far, not only new ones, so nothing is lost between two
// polls.
constexpr std::string_view kDropEvents = R"js(
return window.__e2e.events.filter((entry) => entry.name === 'lumacrest://native-file-drop')
                         .map((entry) => entry.received[0].payload);
)js";

std::vector<std::string> texts_of(const PageJson& array) {
    std::vector<std::string> texts;
    for (const auto& item : array) texts.push_back(item.get<std::string>());
    return texts;
}

// Runs one drag from start to end: subscribe in the page, start the source window, move the
// pointer, then poll until the drop arrives and check the sequence and its paths.
TEST_F(StudioTest, FilesDraggedFromAnotherProgramReachThePageAsDropEvents) {
    // The space in the name is escaped in the file URI the source offers, so the comparison below
    // also checks that it is decoded again.
    const std::filesystem::path image = world.outside_folder() / "dropped photo.png";
    const std::filesystem::path notes = world.outside_folder() / "notes.txt";
    {
        const Bytes png = make_png(48, 48);
        std::ofstream(image, std::ios::binary).write(reinterpret_cast<const char*>(png.data()), png.size());
        std::ofstream(notes) << "not an image\n";
    }
    ASSERT_EQ(page(kListen), true);

    ChildProcess source({LUMACREST_DROP_SOURCE, std::to_string(kDropSourceX), std::to_string(kDropSourceY),
                         image.string(), notes.string()},
                        world.environment(), world.log_folder() / "drop_source.log");
    // The source prints this once its window is mapped; before that a button press would find
    // nothing to drag.
    ASSERT_TRUE(wait_for_line(source, "ready", std::chrono::seconds(10))) << source.log_text();
    const auto window = studio_window(world);
    ASSERT_TRUE(window) << "the studio's window was not found";
    // Aims at the middle of the window: at x 100 with a width of 800 the pointer goes to 500.
    const int target_x = window->x + window->width / 2;
    const int target_y = window->y + window->height / 2;
    ASSERT_TRUE(xdotool(world, drag_to(target_x, target_y)));

    std::vector<PageJson> events;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // A failure already recorded in the test ends the polling early instead of using up the 10 s.
    while (std::chrono::steady_clock::now() < deadline && !HasFailure()) {
        PageJson seen = page(kDropEvents);
        // Each answer holds the full list, so it replaces the previous one; appending would count
        // events twice.
        events.assign(seen.begin(), seen.end());
        if (!events.empty() && events.back()["kind"] == "drop") break;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ASSERT_FALSE(events.empty()) << "no drop event reached the page; source: " << source.log_text();
    std::vector<std::string> kinds;
    for (auto& event : events) kinds.push_back(event["kind"].get<std::string>());
    // The shortest accepted sequence is enter, over, drop.
    ASSERT_GE(kinds.size(), 3u) << testing::PrintToString(kinds);
    EXPECT_EQ(kinds.front(), "enter") << testing::PrintToString(kinds);
    EXPECT_EQ(kinds.back(), "drop") << testing::PrintToString(kinds);
    EXPECT_NE(std::find(kinds.begin(), kinds.end(), "over"), kinds.end()) << testing::PrintToString(kinds);

    const std::vector<std::string> both{image.string(), notes.string()};
    PageJson& enter = events.front();
    // The key order is compared too, which works because PageJson keeps the order the page wrote.
    EXPECT_EQ(keys_of(enter), (std::vector<std::string>{"kind", "clientX", "clientY", "paths", "imagePaths"}));
    EXPECT_EQ(texts_of(enter["paths"]), both);
    // The text file is among the paths but not among the image paths.
    EXPECT_EQ(texts_of(enter["imagePaths"]), std::vector<std::string>{image.string()});
    PageJson& drop = events.back();
    EXPECT_EQ(texts_of(drop["paths"]), both);
    EXPECT_EQ(texts_of(drop["imagePaths"]), std::vector<std::string>{image.string()});
    // Positions are the web view's, which fills the window.
    EXPECT_GE(drop["clientX"].get<double>(), 0);
    // The bounds are the window's size, so a position given in screen coordinates could fall
    // outside them.
    EXPECT_LE(drop["clientX"].get<double>(), window->width);
    EXPECT_GE(drop["clientY"].get<double>(), 0);
    EXPECT_LE(drop["clientY"].get<double>(), window->height);
}

}  // namespace
}  // namespace lumacrest::test
