// Files dragged from another program's window onto the studio's reach the page as drop events:
// a real X drag between two processes, the pointer moved by xdotool.

#include "e2e/studio_test.h"

#include "support/image_fixtures.h"

#include <fstream>
#include <sstream>
#include <thread>

namespace lumacrest::test {
namespace {

// The other program's window sits right of the studio's 1440 by 900 window.
constexpr int kSourceX = 1560;
constexpr int kSourceY = 120;
constexpr int kSourceCentre = 80;

constexpr std::string_view kListen = R"js(
await window.__e2e.listen('lumacrest://native-file-drop');
return true;
)js";

constexpr std::string_view kDropEvents = R"js(
return window.__e2e.events.filter((entry) => entry.name === 'lumacrest://native-file-drop')
                         .map((entry) => entry.received[0].payload);
)js";

struct WindowBox {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

bool wait_for_line(const ChildProcess& process, std::string_view line, std::chrono::milliseconds within) {
    const auto deadline = std::chrono::steady_clock::now() + within;
    while (std::chrono::steady_clock::now() < deadline) {
        if (process.log_text().find(line) != std::string::npos) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

// Runs xdotool to its end and answers its output.
std::optional<std::string> xdotool(const StudioEnvironment& world, const std::vector<std::string>& args) {
    static int runs = 0;
    const auto log = world.log_folder() / ("xdotool-" + std::to_string(++runs) + ".log");
    std::vector<std::string> argv{LUMACREST_XDOTOOL};
    argv.insert(argv.end(), args.begin(), args.end());
    ChildProcess process(argv, world.environment(), log);
    const auto status = process.wait(std::chrono::seconds(10));
    if (status != 0) return std::nullopt;
    return process.log_text();
}

// Where the studio's window is on the screen, by its title.
std::optional<WindowBox> studio_window(const StudioEnvironment& world) {
    const auto found = xdotool(world, {"search", "--onlyvisible", "--name", "^Lumacrest$"});
    if (!found || found->empty()) return std::nullopt;
    const std::string id = found->substr(0, found->find('\n'));
    const auto geometry = xdotool(world, {"getwindowgeometry", "--shell", id});
    if (!geometry) return std::nullopt;
    WindowBox box;
    std::istringstream lines(*geometry);
    for (std::string line; std::getline(lines, line);) {
        const auto equals = line.find('=');
        if (equals == std::string::npos) continue;
        const std::string key = line.substr(0, equals);
        const int value = std::atoi(line.c_str() + equals + 1);
        if (key == "X") box.x = value;
        if (key == "Y") box.y = value;
        if (key == "WIDTH") box.width = value;
        if (key == "HEIGHT") box.height = value;
    }
    return box;
}

// Presses the button on the source, moves in steps onto the point and lets go there.
std::vector<std::string> drag_to(int x, int y) {
    std::vector<std::string> steps{"mousemove", std::to_string(kSourceX + kSourceCentre),
                                   std::to_string(kSourceY + kSourceCentre), "mousedown", "1"};
    const int from_x = kSourceX + kSourceCentre;
    const int from_y = kSourceY + kSourceCentre;
    constexpr int kSteps = 12;
    for (int step = 1; step <= kSteps; ++step) {
        steps.insert(steps.end(), {"mousemove", std::to_string(from_x + (x - from_x) * step / kSteps),
                                   std::to_string(from_y + (y - from_y) * step / kSteps), "sleep", "0.05"});
    }
    // A few moves over the window before the drop, as a hand makes.
    for (int wiggle : {4, -4, 0})
        steps.insert(steps.end(), {"mousemove", std::to_string(x + wiggle), std::to_string(y), "sleep", "0.05"});
    steps.insert(steps.end(), {"mouseup", "1"});
    return steps;
}

std::vector<std::string> texts_of(const PageJson& array) {
    std::vector<std::string> texts;
    for (const auto& item : array) texts.push_back(item.get<std::string>());
    return texts;
}

TEST_F(StudioTest, FilesDraggedFromAnotherProgramReachThePageAsDropEvents) {
    const std::filesystem::path image = world.outside_folder() / "dropped photo.png";
    const std::filesystem::path notes = world.outside_folder() / "notes.txt";
    {
        const Bytes png = make_png(48, 48);
        std::ofstream(image, std::ios::binary).write(reinterpret_cast<const char*>(png.data()), png.size());
        std::ofstream(notes) << "not an image\n";
    }
    ASSERT_EQ(page(kListen), true);

    ChildProcess source(
        {LUMACREST_DROP_SOURCE, std::to_string(kSourceX), std::to_string(kSourceY), image.string(), notes.string()},
        world.environment(), world.log_folder() / "drop_source.log");
    ASSERT_TRUE(wait_for_line(source, "ready", std::chrono::seconds(10))) << source.log_text();
    const auto window = studio_window(world);
    ASSERT_TRUE(window) << "the studio's window was not found";
    const int target_x = window->x + window->width / 2;
    const int target_y = window->y + window->height / 2;
    ASSERT_TRUE(xdotool(world, drag_to(target_x, target_y)));

    std::vector<PageJson> events;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline && !HasFailure()) {
        PageJson seen = page(kDropEvents);
        events.assign(seen.begin(), seen.end());
        if (!events.empty() && events.back()["kind"] == "drop") break;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ASSERT_FALSE(events.empty()) << "no drop event reached the page; source: " << source.log_text();
    std::vector<std::string> kinds;
    for (auto& event : events) kinds.push_back(event["kind"].get<std::string>());
    ASSERT_GE(kinds.size(), 3u) << testing::PrintToString(kinds);
    EXPECT_EQ(kinds.front(), "enter") << testing::PrintToString(kinds);
    EXPECT_EQ(kinds.back(), "drop") << testing::PrintToString(kinds);
    EXPECT_NE(std::find(kinds.begin(), kinds.end(), "over"), kinds.end()) << testing::PrintToString(kinds);

    const std::vector<std::string> both{image.string(), notes.string()};
    PageJson& enter = events.front();
    EXPECT_EQ(keys_of(enter), (std::vector<std::string>{"kind", "clientX", "clientY", "paths", "imagePaths"}));
    EXPECT_EQ(texts_of(enter["paths"]), both);
    EXPECT_EQ(texts_of(enter["imagePaths"]), std::vector<std::string>{image.string()});
    PageJson& drop = events.back();
    EXPECT_EQ(texts_of(drop["paths"]), both);
    EXPECT_EQ(texts_of(drop["imagePaths"]), std::vector<std::string>{image.string()});
    // Positions are the web view's, which fills the window.
    EXPECT_GE(drop["clientX"].get<double>(), 0);
    EXPECT_LE(drop["clientX"].get<double>(), window->width);
    EXPECT_GE(drop["clientY"].get<double>(), 0);
    EXPECT_LE(drop["clientY"].get<double>(), window->height);
}

}  // namespace
}  // namespace lumacrest::test
