/*
 * Finds the dialog by ruling out the studio's main window and anything too small, then answers it
 * with keystrokes sent through xdotool.
 */
#include "e2e/save_dialog.h"

#include "e2e/os_drag.h"

#include <sstream>
#include <thread>

namespace lumacrest::test {
namespace {

bool is_dialog_sized(const StudioEnvironment& world, const std::string& id) {
    const auto box = window_box(world, id);
    return box && box->width >= 400 && box->height >= 300;
}

}  // namespace

std::string save_dialog(const StudioEnvironment& world) {
    const auto main_window = xdotool(world, {"search", "--onlyvisible", "--name", "^Lumacrest$"});
    if (!main_window || main_window->empty()) return {};
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
        const auto windows = xdotool(world, {"search", "--onlyvisible", "--name", "."});
        std::istringstream ids(windows.value_or(""));
        // A failed search reads as an empty list and is tried again after 200 ms. The main
        // window's id was taken before the loop and is skipped here.
        for (std::string id; std::getline(ids, id);)
            if (!id.empty() && main_window->find(id) == std::string::npos && is_dialog_sized(world, id)) return id;
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    return {};
}

bool save_dialog_to(const StudioEnvironment& world, const std::string& dialog, const std::filesystem::path& target) {
    // Ctrl+A selects the text already in the field, so typing replaces it. Return needs its own
    // run, or it would be typed as text.
    return xdotool(world, {"windowfocus", "--sync", dialog, "sleep", "0.3", "key", "ctrl+a"}) &&
           // `type` takes every argument after it as text.
           xdotool(world, {"type", "--delay", "5", target.string()}) && xdotool(world, {"key", "Return"});
}

}  // namespace lumacrest::test
