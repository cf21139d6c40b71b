#pragma once

// A client of the W3C WebDriver protocol as WebKitWebDriver speaks it, enough to start a browser
// (the studio or another web-view host), run script in its page and end it. Every request has a
// time-out of its own: a session whose browser never offers automation would otherwise hang.

#include "e2e/driver/child_process.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <expected>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace lumacrest::test {

using PageJson = nlohmann::ordered_json;
// A request's value, or what went wrong (the driver's error, a time-out, no driver).
using DriverResult = std::expected<PageJson, std::string>;

// The program WebKitWebDriver starts as its browser.
struct BrowserLaunch {
    std::string browser_name;  // the application name the program gives its automation sessions
    std::filesystem::path binary;
    std::vector<std::string> args;
};

// One WebKitWebDriver process on a free loopback port, and at most one session of it. The
// browser inherits the driver's environment. Ending the object ends the session, the driver, the
// browser and everything the browser started.
class WebDriver {
public:
    // Starts the driver and waits until it answers; null when it does not within the time-out.
    static std::unique_ptr<WebDriver> start(const ChildEnvironment& environment, const std::filesystem::path& log_dir,
                                            std::chrono::milliseconds timeout = std::chrono::seconds(5));
    // A driver for a browser that already runs and offers automation at the address ("IP:PORT",
    // the browser's WEBKIT_INSPECTOR_SERVER); its sessions start nothing.
    static std::unique_ptr<WebDriver> start_for_running_browser(
        const ChildEnvironment& environment, const std::filesystem::path& log_dir, std::string_view browser_address,
        std::chrono::milliseconds timeout = std::chrono::seconds(5));
    ~WebDriver();
    WebDriver(const WebDriver&) = delete;
    WebDriver& operator=(const WebDriver&) = delete;

    // Starts the browser and opens a session on it.
    DriverResult create_session(const BrowserLaunch& launch, std::chrono::milliseconds timeout);
    // Opens a session on the running browser of a driver made by start_for_running_browser.
    DriverResult attach_session(std::string_view browser_name, std::chrono::milliseconds timeout);
    // Runs the script's body as a function in the page; its last argument is the callback that
    // completes the call with a value.
    DriverResult execute_async(std::string_view script, const PageJson& args, std::chrono::milliseconds timeout);
    DriverResult execute(std::string_view script, const PageJson& args = PageJson::array());
    DriverResult delete_session();
    // The page's viewport as the browser draws it: a PNG as Base64 text.
    DriverResult screenshot();
    // Ends the session if one is open, then the driver's process group. Answers whether every
    // process of the group is gone.
    bool stop();

    // The driver's process; the browser is its child.
    pid_t pid() const { return m_process->pid(); }
    std::string log_text() const { return m_process->log_text(); }
    bool has_session() const { return !m_session_id.empty(); }

private:
    WebDriver(std::unique_ptr<ChildProcess> process, int port);
    static std::unique_ptr<WebDriver> start_with(const ChildEnvironment& environment,
                                                 const std::filesystem::path& log_file,
                                                 std::vector<std::string> extra_args,
                                                 std::chrono::milliseconds timeout);
    DriverResult begin_session(const DriverResult& session);
    DriverResult request(std::string_view method, const std::string& path, const PageJson* body,
                         std::chrono::milliseconds timeout);

    std::unique_ptr<ChildProcess> m_process;
    int m_port = 0;
    std::string m_session_id;
};

}  // namespace lumacrest::test
