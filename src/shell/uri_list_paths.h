#pragma once

#include <filesystem>
#include <string_view>
#include <vector>

namespace lumacrest {

// The local files of a text/uri-list, in order: one URI a line (comments skipped), each
// percent-decoded to the file name's own bytes; URIs that name no local file are left out.
std::vector<std::filesystem::path> paths_from_uri_list(std::string_view uri_list);

}  // namespace lumacrest
