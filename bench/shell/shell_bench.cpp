/*
 * Starts the studio or the bare web view through a browser driver, runs scripts in its page, reads
 * its memory from /proc and prints the results as aligned text. Opening a host yields an OpenHost,
 * which the page and memory calls then work on: scripts go through its driver, and the memory sums
 * walk the process tree below that driver's pid. Errors don't travel back to the caller; opening
 * and page calls end the program through fail.
 */
#include "shell_bench.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>

namespace lumacrest::bench {

namespace {

constexpr auto kSessionTimeout = std::chrono::seconds(30);

constexpr std::string_view kWaitForLoad = R"js(
while (document.readyState !== 'complete') await new Promise((resolve) => setTimeout(resolve, 5));
return true;
)js";

test::BrowserLaunch launch_of(Host host) {
    if (host == Host::Studio) return {"lumacrest-studio", LUMACREST_STUDIO_BINARY, {"--automation"}};
    return {"lumacrest-bare-webview", LUMACREST_BARE_WEBVIEW, {"--automation", LUMACREST_PAGE_DIST}};
}

// "Rss:   1234 kB" lines of /proc/PID/smaps_rollup.
double rollup_kib(pid_t pid, std::string_view field) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/smaps_rollup");
    for (std::string line; std::getline(in, line);) {
        // The colon must follow the name directly, so "Pss" matches "Pss:" but not a longer name
        // such as "Pss_Anon:".
        if (!line.starts_with(field) || line.size() <= field.size() || line[field.size()] != ':') continue;
        std::istringstream rest(line.substr(field.size() + 1));
        double kib = 0;
        rest >> kib;
        return kib;
    }
    // A process that has exited or can't be read adds 0 to the sums instead of stopping the run.
    return 0;
}

}  // namespace

std::string_view host_label(Host host) { return host == Host::Studio ? "studio" : "bare web view"; }

void fail(const std::string& message) {
    std::cerr << "shell bench: " << message << "\n";
    std::exit(1);
}

double wall_clock_ms() {
    return std::chrono::duration<double, std::milli>(std::chrono::system_clock::now().time_since_epoch()).count();
}

OpenHost open_host(Host host) { return open_host(host, std::make_unique<test::StudioEnvironment>()); }

OpenHost open_host(Host host, std::unique_ptr<test::StudioEnvironment> world) {
    // The studio reads the keyring of its session; it must never be the person's own.
    if (!std::getenv("LUMACREST_PRIVATE_KEYRING_ROOT")) fail("run through bench/shell/run_shell_bench.sh");
    OpenHost open{host, std::move(world), nullptr, 0};
    open.driver = test::WebDriver::start(open.world->environment(), open.world->log_folder());
    if (!open.driver) fail("WebKitWebDriver did not start");
    // Taken once the driver is up, so its own start isn't counted, but before the session request
    // that launches the host. It is wall-clock time because callers subtract it from epoch times
    // reported by the page.
    open.requested_at_ms = wall_clock_ms();
    if (auto session = open.driver->create_session(launch_of(host), kSessionTimeout); !session)
        fail(std::string(host_label(host)) + ": " + session.error() + "\n" + open.driver->log_text());
    const auto ready = host == Host::Studio ? test::wait_for_desktop_page(*open.driver, std::chrono::seconds(20))
                                            : test::run_in_page(*open.driver, kWaitForLoad);
    if (!ready) fail(std::string(host_label(host)) + ": " + ready.error());
    if (auto helpers = test::install_page_helpers(*open.driver); !helpers) fail(helpers.error());
    return open;
}

PageJson in_page(OpenHost& open, std::string_view body, const PageJson& args, std::chrono::milliseconds timeout) {
    auto value = test::run_in_page(*open.driver, body, args, timeout);
    if (!value) fail(std::string(host_label(open.host)) + ": " + value.error());
    return std::move(*value);
}

double percentile(std::vector<double> values, double fraction) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    // Nearest rank, counted from 1, with no interpolation: three values at 0.5 give ceil(1.5) = 2,
    // so index 1, the middle one; four values give rank 2, the lower of the middle pair. A
    // fraction of 0 takes the smallest value, and one above 1 is held to the largest.
    const double rank = std::ceil(fraction * static_cast<double>(values.size()));
    const auto index = rank < 1 ? std::size_t{0} : static_cast<std::size_t>(rank) - 1;
    return values[std::min(index, values.size() - 1)];
}

double minimum(const std::vector<double>& values) {
    return values.empty() ? 0 : *std::min_element(values.begin(), values.end());
}

namespace {

// The kernel's name of the process (at most 15 bytes of the program's name).
std::string process_name(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/comm");
    std::string name;
    std::getline(in, name);
    return name;
}

TreeMemory tree_memory(const OpenHost& open, bool web_processes_only) {
    TreeMemory memory;
    // The driver's own process is the first of its tree; the rest is the host.
    const auto tree = test::process_tree(open.driver->pid());
    for (std::size_t i = 1; i < tree.size(); ++i) {
        // The prefix is cut to 15 characters to match the kernel's shortened name; the full
        // "WebKitWebProcess" would match nothing.
        if (web_processes_only && !process_name(tree[i]).starts_with("WebKitWebProces")) continue;
        // The kernel reports kB, so 2048 becomes 2 MiB. RSS counts a shared page in full for every
        // process mapping it, while PSS splits it among them.
        memory.rss_mib += rollup_kib(tree[i], "Rss") / 1024;
        memory.pss_mib += rollup_kib(tree[i], "Pss") / 1024;
        ++memory.processes;
    }
    return memory;
}

}  // namespace

TreeMemory host_memory(const OpenHost& open) { return tree_memory(open, false); }

TreeMemory web_process_memory(const OpenHost& open) { return tree_memory(open, true); }

void print_header(std::string_view title, const std::vector<std::string>& columns) {
    std::printf("\n%s\n%-28s", std::string(title).c_str(), "");
    for (const auto& column : columns) std::printf("%16s", column.c_str());
    std::printf("\n");
}

void print_row(std::string_view label, const std::vector<double>& figures, int decimals) {
    // The widths 28 and 16 match those in print_header, which keeps figures under their column
    // titles.
    std::printf("%-28s", std::string(label).c_str());
    for (const double figure : figures) std::printf("%16.*f", decimals, figure);
    std::printf("\n");
    std::fflush(stdout);
}

void print_goal(std::string_view what, double ratio, double goal) {
    // A ratio that is not a number, as from 0 / 0, fails the comparison and prints NOT MET.
    std::printf("%-28s%16.2f   goal at most %.1fx: %s\n", std::string(what).c_str(), ratio, goal,
                ratio <= goal ? "met" : "NOT MET");
    std::fflush(stdout);
}

}  // namespace lumacrest::bench
