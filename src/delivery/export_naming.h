#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace lumacrest {

inline constexpr std::string_view kDefaultExportStem = "Lumacrest封面";

// The title trimmed, cut to 36 characters, unsafe characters replaced by "_".
std::string sanitize_filename_stem(std::string_view title);
// {stem}_{ratio with x}_{six digits}.{png|jpg|webp}
std::string format_export_filename_with_ext(std::string_view title, std::string_view aspect_ratio, std::int64_t number,
                                            std::string_view extension);

}  // namespace lumacrest
