#pragma once

// A file-type filter as the toolkit's file chooser takes it. The chooser matches patterns with
// letter case, so each extension becomes a pattern that admits every case of its letters.

#include "app/window_services.h"

#include <gtk/gtk.h>

#include <string>
#include <string_view>

namespace lumacrest {

// "png" -> "*.[pP][nN][gG]"; characters that are not ASCII letters stay as they are.
std::string case_insensitive_pattern(std::string_view extension);

// A new floating filter named as the request's filter, admitting its extensions in any case.
GtkFileFilter* make_file_filter(const FileTypeFilter& filter);

}  // namespace lumacrest
