#pragma once

// Files dragged onto the window from another program reach the page only as the pushed event
// "lumacrest://native-file-drop". These build its payloads from what the window reports.

#include "app/trusted_drop_set.h"
#include "util/record_fields.h"

#include <filesystem>
#include <span>
#include <string>
#include <vector>

namespace lumacrest {

inline constexpr std::string_view kNativeFileDropEvent = "lumacrest://native-file-drop";

struct NativeFileDropPayload {
    std::string kind;  // "enter", "over", "drop" or "leave"
    double client_x = -1;
    double client_y = -1;
    std::vector<std::string> paths;
    std::vector<std::string> image_paths;
    bool operator==(const NativeFileDropPayload&) const = default;
};

template <>
struct RecordFields<NativeFileDropPayload> {
    using R = NativeFileDropPayload;
    static constexpr std::string_view name = "NativeFileDropPayload";
    static constexpr std::tuple fields{
        field("kind", &R::kind),           field("clientX", &R::client_x),
        field("clientY", &R::client_y),    field("paths", &R::paths),
        field("imagePaths", &R::image_paths),
    };
};

// Positions are page pixels from the web view's top-left corner, passed on unchanged.
// `imagePaths` of an enter is the name test alone.
NativeFileDropPayload drag_enter_payload(std::span<const std::filesystem::path> paths, double x, double y);
NativeFileDropPayload drag_over_payload(double x, double y);
// Records the drop in the set first (when there is one, i.e. the state is published); then
// `imagePaths` holds the existing regular files that pass the name test.
NativeFileDropPayload drop_payload(TrustedDropSet* set, std::span<const std::filesystem::path> paths, double x,
                                   double y);
NativeFileDropPayload drag_leave_payload();

}  // namespace lumacrest
