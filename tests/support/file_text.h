#pragma once

#include <filesystem>
#include <string>

namespace lumacrest::test {

// The whole content of a file, byte for byte; empty when it cannot be read.
std::string file_text(const std::filesystem::path& path);

}  // namespace lumacrest::test
