#pragma once

#include <string_view>

namespace lumacrest {

// What the store keeps directly under the data root.
inline constexpr std::string_view kDatabaseFileName = "lumacrest_studio.sqlite3";

inline constexpr std::string_view kCoversFolder = "covers";
inline constexpr std::string_view kPersonasFolder = "personas";
inline constexpr std::string_view kUploadsFolder = "uploads";
inline constexpr std::string_view kTemplatesFolder = "templates";
inline constexpr std::string_view kLogosFolder = "logos";

// The managed image folders, in the order the path guard tries them.
inline constexpr std::string_view kManagedFolders[] = {kCoversFolder, kPersonasFolder, kUploadsFolder, kTemplatesFolder,
                                                       kLogosFolder};

}  // namespace lumacrest
