#pragma once

// What the shell benchmarks share: the studio and the bare web view started the same way through
// WebKitWebDriver in a world of their own, percentiles, memory of a process tree, and the table
// the figures are printed in.

#include "e2e/driver/page_calls.h"
#include "e2e/driver/studio_environment.h"
#include "e2e/driver/web_driver.h"

#include <chrono>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace lumacrest::bench {

using test::PageJson;

enum class Host { Studio, BareWebView };
std::string_view host_label(Host host);

// One host started, its page loaded (the studio's desktop page, or the bare view's copy of the
// same page build), with the page helpers installed.
struct OpenHost {
    Host host;
    std::unique_ptr<test::StudioEnvironment> world;
    std::unique_ptr<test::WebDriver> driver;
    // Wall-clock milliseconds since the epoch when the session was asked for.
    double requested_at_ms = 0;
};
OpenHost open_host(Host host);
// The same in a world the caller prepared first (a seeded data root, say).
OpenHost open_host(Host host, std::unique_ptr<test::StudioEnvironment> world);

// Runs the script in the page; a failure ends the program with the driver's message.
PageJson in_page(OpenHost& open, std::string_view body, const PageJson& args = PageJson::array(),
                 std::chrono::milliseconds timeout = std::chrono::seconds(120));

// The smallest value at or above the fraction of the values (0.5 is the median).
double percentile(std::vector<double> values, double fraction);
double minimum(const std::vector<double>& values);
double wall_clock_ms();

// Resident and proportional set sizes summed over the host's processes (its web and network
// processes included, the driver not).
struct TreeMemory {
    double rss_mib = 0;
    double pss_mib = 0;
    int processes = 0;
};
TreeMemory host_memory(const OpenHost& open);
// The same for the host's web content processes alone (WebKitWebProcess).
TreeMemory web_process_memory(const OpenHost& open);

[[noreturn]] void fail(const std::string& message);

// A table row: a label and its figures, in fixed columns.
void print_header(std::string_view title, const std::vector<std::string>& columns);
void print_row(std::string_view label, const std::vector<double>& figures, int decimals = 1);
void print_goal(std::string_view what, double ratio, double goal);

}  // namespace lumacrest::bench
