// Copying a stored 4096 x 4096 cover to the clipboard of a real window: the time of each copy and
// how far the process's resident memory rises above what it held before the first copy, against
// the size of the decoded pixels. The copies go through the command's own body and the services
// the studio attaches to its window; nobody reads the clipboard, so the toolkit never encodes the
// image. The clipboard keeps the previous cover until the next one replaces it, so from the
// second copy on the peak also holds the previous cover's pixels.

#include "app/cover_clipboard.h"
#include "delivery/cover_pixels.h"
#include "shell/gtk_window_services.h"
#include "shell/main_thread_services.h"
#include "support/image_fixtures.h"
#include "support/temp_dir.h"
#include "util/files.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace lumacrest::bench {
namespace {

constexpr std::uint32_t kSide = 4096;
constexpr int kCopies = 8;
constexpr double kRgbaBytes = double{kSide} * kSide * 4;
constexpr double kPeakGoal = 2.2;  // peak growth over the decoded pixels' size
constexpr double kMiB = 1024.0 * 1024.0;

// A field of /proc/self/status in bytes, or -1.
double status_bytes(const std::string& field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.starts_with(field + ":")) return std::stod(line.substr(field.size() + 1)) * 1024.0;
    return -1;
}

// From here on VmHWM counts from the current resident size.
bool reset_peak() {
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
    return static_cast<bool>(clear.flush());
}

void pump_for(std::chrono::milliseconds time) {
    const auto end = std::chrono::steady_clock::now() + time;
    while (std::chrono::steady_clock::now() < end)
        if (!g_main_context_iteration(nullptr, FALSE)) g_usleep(2000);
}

struct Copy {
    double ms = 0;
    double peak_over_baseline = 0;  // bytes above the resident size before the first copy
    double peak_over_start = 0;     // bytes above the resident size before this copy
};

struct Window {
    GtkWidget* window;
    GtkWidget* content;
};

Window show_window() {
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    GtkWidget* content = gtk_event_box_new();
    gtk_window_set_default_size(GTK_WINDOW(window), 400, 300);
    gtk_container_add(GTK_CONTAINER(window), content);
    gtk_widget_show_all(window);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!gtk_widget_get_mapped(window) && std::chrono::steady_clock::now() < end)
        g_main_context_iteration(nullptr, FALSE);
    pump_for(std::chrono::milliseconds(200));
    return {window, content};
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

int run() {
    test::TempDir data_root;
    const auto covers = data_root / "covers";
    std::filesystem::create_directories(covers);
    const auto cover = covers / "cover.png";
    {
        const auto png = test::make_png(kSide, kSide, test::Pattern::Noise);
        if (!write_file_bytes(cover, png)) {
            std::fprintf(stderr, "clipboard_copy_bench: cannot write %s\n", cover.c_str());
            return 1;
        }
    }
    const Window window = show_window();
    MainThreadServices shell;
    shell.attach_window(std::make_unique<GtkWindowServices>(GTK_WINDOW(window.window), window.content));

    if (!reset_peak()) {
        std::fprintf(stderr, "clipboard_copy_bench: /proc/self/clear_refs cannot reset the peak\n");
        return 1;
    }
    const double baseline = status_bytes("VmRSS");
    std::vector<Copy> copies;
    for (int i = 0; i < kCopies; ++i) {
        const double carried_peak = status_bytes("VmHWM");
        reset_peak();
        const double start = status_bytes("VmRSS");
        const auto began = std::chrono::steady_clock::now();
        const auto copied = copy_cover_to_system_clipboard(&shell, cover);
        const auto ended = std::chrono::steady_clock::now();
        const double peak = status_bytes("VmHWM");
        if (!copied) {
            std::fprintf(stderr, "clipboard_copy_bench: copy failed: %s\n", copied.error().message().c_str());
            return 1;
        }
        copies.push_back({.ms = std::chrono::duration<double, std::milli>(ended - began).count(),
                          .peak_over_baseline = std::max(peak, carried_peak) - baseline,
                          .peak_over_start = peak - start});
        pump_for(std::chrono::milliseconds(100));
    }
    const double held = status_bytes("VmRSS") - baseline;
    // The decoding alone, for how much of a copy the hand-over to the clipboard takes.
    std::vector<double> decode_times;
    for (int i = 0; i < kCopies; ++i) {
        const auto began = std::chrono::steady_clock::now();
        const auto pixels = read_cover_pixels(cover);
        decode_times.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - began).count());
        if (!pixels) return 1;
    }

    std::vector<double> times, over_start;
    double peak_over_baseline = 0;
    for (const Copy& copy : copies) {
        times.push_back(copy.ms);
        over_start.push_back(copy.peak_over_start);
        peak_over_baseline = std::max(peak_over_baseline, copy.peak_over_baseline);
    }
    const double ratio = peak_over_baseline / kRgbaBytes;
    std::printf("clipboard copy of a stored %ux%u noise PNG (%.1f MiB file, %.0f MiB RGBA), %d copies\n", kSide, kSide,
                static_cast<double>(std::filesystem::file_size(cover)) / kMiB, kRgbaBytes / kMiB, kCopies);
    std::printf("  time per copy:        p50 %.1f ms, min %.1f ms\n", median(times),
                *std::min_element(times.begin(), times.end()));
    std::printf("  decoding alone:       p50 %.1f ms\n", median(decode_times));
    std::printf("  first copy's peak over the baseline: %.1f MiB (%.2fx RGBA)\n",
                copies.front().peak_over_baseline / kMiB, copies.front().peak_over_baseline / kRgbaBytes);
    std::printf("  peak over each copy's start: median %.1f MiB (%.2fx RGBA), max %.1f MiB (%.2fx)\n",
                median(over_start) / kMiB, median(over_start) / kRgbaBytes,
                *std::max_element(over_start.begin(), over_start.end()) / kMiB,
                *std::max_element(over_start.begin(), over_start.end()) / kRgbaBytes);
    std::printf("  held after the copies: %.1f MiB over the baseline\n", held / kMiB);
    std::printf("  peak over the baseline before the first copy: %.1f MiB = %.2fx RGBA (goal <= %.1fx): %s\n",
                peak_over_baseline / kMiB, ratio, kPeakGoal, ratio <= kPeakGoal ? "met" : "NOT met");
    gtk_widget_destroy(window.window);
    return 0;
}

}  // namespace
}  // namespace lumacrest::bench

int main(int argc, char** argv) {
    if (!gtk_init_check(&argc, &argv)) {
        std::fprintf(stderr, "clipboard_copy_bench: no display\n");
        return 1;
    }
    return lumacrest::bench::run();
}
