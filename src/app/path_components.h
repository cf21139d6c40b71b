#pragma once

// Paths read component by component, as the drop intake compares and names them: empty
// components (repeated or trailing separators) and "." components are not there; nothing else is
// normalised, so ".." and letter case stay as they are.

#include <optional>
#include <string>
#include <string_view>

namespace lumacrest {

// The path's components joined by single separators, with a leading one for an absolute path:
// "/a//b/./c/" and "/a/b/c" give the same key.
std::string path_component_key(std::string_view path);

// The last component; none for a path without one or whose last component is "..".
std::optional<std::string_view> final_component(std::string_view path);

// A file name split at its last dot. A name without a dot, or whose only dot is its first
// character, has no extension and is all stem.
struct FileNameParts {
    std::string_view stem;
    std::optional<std::string_view> extension;
};
FileNameParts split_file_name(std::string_view name);

}  // namespace lumacrest
