#pragma once

// On a machine without a graphics processor every GL context is Mesa's software renderer, and
// WebKit's GPU painter running on it is both slow (a dialog over a few hundred cards took seconds
// to show) and prone to crash the page's process. There, the web view paints on the CPU instead,
// which WebKit does far better without a GPU. A choice the user made in the environment stands.

#include <filesystem>
#include <optional>
#include <string_view>

namespace lumacrest {

inline constexpr std::string_view kCpuPaintingVariable = "WEBKIT_SKIA_ENABLE_CPU_RENDERING";

// Whether the folder of direct-rendering devices holds a render node ("renderD128" and on).
bool has_gpu_render_node(const std::filesystem::path& dri_folder = "/dev/dri");

// The value to give the painting variable, or none to leave the environment as it is.
std::optional<std::string_view> cpu_painting_value(bool has_gpu, const char* current_value);

// Sets the variable before any thread or web process starts, so the page's processes inherit it.
void prefer_cpu_painting_without_gpu();

}  // namespace lumacrest
