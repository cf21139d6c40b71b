#pragma once

// The toolkit's save dialog that the studio opens beside its window, found and answered on the
// private display through xdotool, as a person would.

#include "e2e/driver/studio_environment.h"

#include <filesystem>
#include <string>

namespace lumacrest::test {

// The save dialog's window id, or empty when none shows within the wait. The page's tooltips are
// windows of the studio too, but small.
std::string save_dialog(const StudioEnvironment& world);

// Types the whole path into the dialog's name field (which has the focus, and which takes a
// folder too) and confirms it. Answers whether every key went to the display.
bool save_dialog_to(const StudioEnvironment& world, const std::string& dialog, const std::filesystem::path& target);

}  // namespace lumacrest::test
