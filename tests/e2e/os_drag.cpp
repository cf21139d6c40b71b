/*
 * Runs xdotool as a child process in the studio's environment to read window positions, and
 * prepares pointer drags for it. The lookups chain on its output: a title search gives a window
 * id, and that id gives a box. The drag is only built here as arguments; nothing moves until a
 * caller passes them to xdotool().
 */
#include "e2e/os_drag.h"

#include <cstdlib>
#include <sstream>
#include <thread>

namespace lumacrest::test {

// The text is looked for anywhere in the log, so part of a longer line matches too. A zero wait
// answers false without looking.
bool wait_for_line(const ChildProcess& process, std::string_view line, std::chrono::milliseconds within) {
    const auto deadline = std::chrono::steady_clock::now() + within;
    while (std::chrono::steady_clock::now() < deadline) {
        if (process.log_text().find(line) != std::string::npos) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

std::optional<std::string> xdotool(const StudioEnvironment& world, const std::vector<std::string>& args) {
    static int runs = 0;
    const auto log = world.log_folder() / ("xdotool-" + std::to_string(++runs) + ".log");
    std::vector<std::string> argv{LUMACREST_XDOTOOL};
    argv.insert(argv.end(), args.begin(), args.end());
    ChildProcess process(argv, world.environment(), log);
    const auto status = process.wait(std::chrono::seconds(10));
    // A run that has not ended has no status, which also differs from 0, so a timeout and a failed
    // exit both give nullopt.
    if (status != 0) return std::nullopt;
    return process.log_text();
}

std::optional<WindowBox> window_box(const StudioEnvironment& world, const std::string& id) {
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

std::optional<WindowBox> studio_window(const StudioEnvironment& world) {
    const auto found = xdotool(world, {"search", "--onlyvisible", "--name", "^Lumacrest$"});
    if (!found || found->empty()) return std::nullopt;
    return window_box(world, found->substr(0, found->find('\n')));
}

std::vector<std::string> drag_to(int x, int y) {
    const int from_x = kDropSourceX + kDropSourceCentre;
    const int from_y = kDropSourceY + kDropSourceCentre;
    std::vector<std::string> steps{"mousemove", std::to_string(from_x), std::to_string(from_y), "mousedown", "1"};
    constexpr int kSteps = 12;
    // Multiplying before dividing makes the last step land exactly on the target. From (1640, 200)
    // to (440, 800), step 1 goes to (1540, 250) and step 12 to (440, 800).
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

}  // namespace lumacrest::test
