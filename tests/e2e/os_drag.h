#pragma once

// Drags between the studio's window and another program's, as a hand makes them on the private
// display: the other program (drop_source.c) offers files, xdotool moves the pointer.

#include "e2e/driver/child_process.h"
#include "e2e/driver/studio_environment.h"

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lumacrest::test {

// The other program's window sits right of the studio's 1440 by 900 window.
inline constexpr int kDropSourceX = 1560;
inline constexpr int kDropSourceY = 120;
inline constexpr int kDropSourceCentre = 80;

struct WindowBox {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

// Waits until the process has written the line to its log.
bool wait_for_line(const ChildProcess& process, std::string_view line, std::chrono::milliseconds within);

// Runs xdotool to its end and answers its output.
std::optional<std::string> xdotool(const StudioEnvironment& world, const std::vector<std::string>& args);

// Where the window of that id is on the screen.
std::optional<WindowBox> window_box(const StudioEnvironment& world, const std::string& id);

// Where the studio's window is on the screen, by its title.
std::optional<WindowBox> studio_window(const StudioEnvironment& world);

// The xdotool steps that press the button on the source, move in steps onto the point and let
// go there.
std::vector<std::string> drag_to(int x, int y);

}  // namespace lumacrest::test
