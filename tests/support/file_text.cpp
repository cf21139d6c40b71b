/*
 * Copies a file through stream-buffer iterators in binary mode, so no line ending is translated.
 */
#include "support/file_text.h"

#include <fstream>
#include <iterator>

namespace lumacrest::test {

std::string file_text(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace lumacrest::test
