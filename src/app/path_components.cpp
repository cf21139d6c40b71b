/*
 * Splits path text at '/' and builds a comparison key, a last component or a stem and extension
 * from it, without touching the disk. The returned views point into the caller's text, which must
 * outlive them.
 */
#include "app/path_components.h"

#include <vector>

namespace lumacrest {

namespace {

std::vector<std::string_view> components(std::string_view path) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    // For "a/b", `end` is 1 and then 3; `start` becomes 4, past the size, and the loop ends.
    while (start <= path.size()) {
        const std::size_t end = std::min(path.find('/', start), path.size());
        const std::string_view part = path.substr(start, end - start);
        if (!part.empty() && part != ".") parts.push_back(part);
        start = end + 1;
    }
    return parts;
}

}  // namespace

std::string path_component_key(std::string_view path) {
    std::string key = path.starts_with('/') ? "/" : "";
    bool first = true;
    for (const auto part : components(path)) {
        if (!first) key += '/';
        key += part;
        first = false;
    }
    return key;
}

std::optional<std::string_view> final_component(std::string_view path) {
    const auto parts = components(path);
    if (parts.empty() || parts.back() == "..") return std::nullopt;
    return parts.back();
}

FileNameParts split_file_name(std::string_view name) {
    const std::size_t dot = name.rfind('.');
    // "a.tar.gz" splits into "a.tar" and "gz"; "a." has an empty extension rather than none.
    if (dot == std::string_view::npos || dot == 0) return {name, std::nullopt};
    return {name.substr(0, dot), name.substr(dot + 1)};
}

}  // namespace lumacrest
