/*
 * Has GLib split a URI list and convert its entries, copying each name into a path before freeing
 * it.
 */
#include "shell/uri_list_paths.h"

#include <glib.h>

#include <string>

namespace lumacrest {

std::vector<std::filesystem::path> paths_from_uri_list(std::string_view uri_list) {
    // GLib reads up to a NUL, which a string_view does not promise.
    const std::string text(uri_list);
    gchar** uris = g_uri_list_extract_uris(text.c_str());
    std::vector<std::filesystem::path> paths;
    for (gchar** uri = uris; uri && *uri; ++uri) {
        gchar* file_name = g_filename_from_uri(*uri, nullptr, nullptr);
        if (!file_name) continue;
        paths.emplace_back(file_name);
        g_free(file_name);
    }
    g_strfreev(uris);
    return paths;
}

}  // namespace lumacrest
