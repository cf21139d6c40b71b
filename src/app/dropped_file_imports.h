#pragma once

// Imports of image files the user dropped on the window from another program, named by their
// paths. Each path must be in the trusted-drop set; each file is looked at before it is read.
// Several paths are taken in order, each stored by its own store call: the first failure ends the
// command and what was stored before it stays.

#include "app/command_table.h"
#include "util/record_fields.h"

#include <optional>
#include <string>
#include <vector>

namespace lumacrest {

// The reply of a dropped reference image: the stored copy and the title the file name gives it.
struct DroppedImageImportResult {
    std::string local_file_path;
    std::string title;
    bool operator==(const DroppedImageImportResult&) const = default;
};

template <>
struct RecordFields<DroppedImageImportResult> {
    using R = DroppedImageImportResult;
    static constexpr std::string_view name = "DroppedImageImportResult";
    static constexpr std::tuple fields{
        field("localFilePath", &R::local_file_path),
        field("title", &R::title),
    };
};

// Image cards placed side by side this far apart when the page gives a start position.
inline constexpr double kDroppedImageCardStep = 312;

namespace commands {

CommandReply create_canvas_image_cards_from_paths(CommandScope& scope, std::string project_id,
                                                  std::vector<std::string> paths, std::optional<double> start_x,
                                                  std::optional<double> start_y);
CommandReply import_dropped_ad_hoc_image_from_path(CommandScope& scope, std::string path);
CommandReply import_dropped_templates_from_paths(CommandScope& scope, std::string group_id,
                                                 std::vector<std::string> paths);

}  // namespace commands

}  // namespace lumacrest
