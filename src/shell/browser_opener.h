#pragma once

// Hands an http or https address to the user's default browser.

#include <functional>
#include <string>

namespace lumacrest {

// `done` runs on the window's thread with an empty text on success, else the system's reason.
void open_in_browser(const std::string& url, std::function<void(std::string)> done);

}  // namespace lumacrest
