#pragma once

// Script run in the page through the driver, and the studio's page interface reached that way.
// Every value comes back as a JSON text made in the page, so the order of an object's keys is
// the page's own.

#include "e2e/driver/web_driver.h"

#include <chrono>
#include <string_view>

namespace lumacrest::test {

inline constexpr auto kPageScriptTimeout = std::chrono::seconds(20);

// Runs `body` as an async function of the given arguments (an array, spread as its parameters)
// and answers what it returns. A throw is a failure naming the page's error.
DriverResult run_in_page(WebDriver& driver, std::string_view body, const PageJson& args = PageJson::array(),
                         std::chrono::milliseconds timeout = kPageScriptTimeout);

// Waits until the page is loaded and the shell's page interface and desktop marker are there.
DriverResult wait_for_desktop_page(WebDriver& driver, std::chrono::milliseconds timeout);

// Defines window.__e2e in the page: a CRC-32, a PNG of an exact size, an image probe and a
// collector of pushed events. Safe to run again.
DriverResult install_page_helpers(WebDriver& driver);

// What a command answered: its reply, or its failure value (an ErrorPayload object or a text).
struct PageOutcome {
    bool ok = false;
    PageJson value;
};
std::expected<PageOutcome, std::string> invoke_command(WebDriver& driver, std::string_view command,
                                                       const PageJson& args = PageJson::object(),
                                                       std::chrono::milliseconds timeout = kPageScriptTimeout);

// A reply's value or a failure value, for messages of failed expectations.
std::string describe(const PageOutcome& outcome);

}  // namespace lumacrest::test
