/*
 * Turns the paths and position of a drag into the payloads the page receives. Enter and drop list
 * each path as text and then pick out the images, while over and leave carry no paths. Enter
 * judges by name without touching the disk; drop records the paths and checks the files
 * themselves.
 */
#include "app/native_file_drop.h"

#include "util/files.h"

#include <system_error>

namespace lumacrest {

namespace {

std::vector<std::string> path_texts(std::span<const std::filesystem::path> paths) {
    std::vector<std::string> texts;
    texts.reserve(paths.size());
    for (const auto& path : paths) texts.push_back(path_to_text(path));
    return texts;
}

// The error_code overload makes a path that cannot be examined count as false instead of throwing,
// so a file that vanished just drops out of the image list.
bool is_dropped_image_file(const std::filesystem::path& path) {
    std::error_code ec;
    return std::filesystem::is_regular_file(path, ec) && is_supported_image_path(path);
}

}  // namespace

NativeFileDropPayload drag_enter_payload(std::span<const std::filesystem::path> paths, double x, double y) {
    NativeFileDropPayload payload{"enter", x, y, path_texts(paths), {}};
    // A directory named "a.png" is listed as an image here but not by the drop.
    for (const auto& path : paths)
        if (is_supported_image_path(path)) payload.image_paths.push_back(path_to_text(path));
    return payload;
}

NativeFileDropPayload drag_over_payload(double x, double y) { return {"over", x, y, {}, {}}; }

NativeFileDropPayload drop_payload(TrustedDropSet* set, std::span<const std::filesystem::path> paths, double x,
                                   double y) {
    // Recorded first, so the page never learns of an image path that it could not import.
    if (set) record_os_dropped_paths(*set, paths);
    NativeFileDropPayload payload{"drop", x, y, path_texts(paths), {}};
    for (const auto& path : paths)
        if (is_dropped_image_file(path)) payload.image_paths.push_back(path_to_text(path));
    return payload;
}

NativeFileDropPayload drag_leave_payload() { return {"leave", -1, -1, {}, {}}; }

}  // namespace lumacrest
