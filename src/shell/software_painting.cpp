/*
 * Looks for a render node and, when there is none and the painting variable is unset, sets it to
 * "1" for this process and those it starts.
 */
#include "shell/software_painting.h"

#include <cstdlib>
#include <string>
#include <system_error>

namespace lumacrest {

bool has_gpu_render_node(const std::filesystem::path& dri_folder) {
    std::error_code ec;
    // With the error code, a folder that is missing or unreadable ends the loop and counts as no
    // GPU instead of throwing.
    for (std::filesystem::directory_iterator it(dri_folder, ec), end; !ec && it != end; it.increment(ec))
        if (it->path().filename().string().starts_with("renderD")) return true;
    return false;
}

std::optional<std::string_view> cpu_painting_value(bool has_gpu, const char* current_value) {
    // A variable set to an empty text counts as set and is left alone.
    if (has_gpu || current_value != nullptr) return std::nullopt;
    return "1";
}

void prefer_cpu_painting_without_gpu() {
    const std::string name(kCpuPaintingVariable);
    if (const auto value = cpu_painting_value(has_gpu_render_node(), std::getenv(name.c_str())))
        setenv(name.c_str(), std::string(*value).c_str(), 0);
}

}  // namespace lumacrest
