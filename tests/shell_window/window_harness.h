#pragma once

// A real GTK window under the virtual display's window manager, with the window's services over
// it, and helpers that turn the main loop while other processes act on the display.

#include "shell/gtk_window_services.h"
#include "util/files.h"

#include <gtk/gtk.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace lumacrest::test {

// Turns the main loop until `done` holds or the time is up; says whether it holds.
bool pump_until(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(10));
// Turns the main loop for a while, letting the display's round trips finish.
void pump_for(std::chrono::milliseconds time);

struct ProcessOutput {
    int exit_status = -1;
    Bytes out;
};
// Runs the program while the main loop turns, so that this process can answer it over the display.
ProcessOutput run_pumping(const std::vector<std::string>& argv);

// Once the window manager has taken over the display: full screen needs one.
bool wait_for_window_manager();

class WindowHarness {
public:
    WindowHarness();
    ~WindowHarness();
    WindowHarness(const WindowHarness&) = delete;
    WindowHarness& operator=(const WindowHarness&) = delete;

    GtkWindow* window() const { return m_window; }
    GtkWidget* content() const { return m_content; }
    GtkWindowServices& services() { return *m_services; }
    // The content's top-left corner on the screen.
    std::pair<int, int> content_origin() const;

private:
    GtkWindow* m_window;
    GtkWidget* m_content;
    std::unique_ptr<GtkWindowServices> m_services;
};

}  // namespace lumacrest::test
