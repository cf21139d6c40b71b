/*
 * Compresses one buffer into one Brotli stream in memory, and picks the quality for it from the
 * ending of the asset's key.
 */
#include "brotli_stream.h"

#include <brotli/encode.h>

#include <algorithm>
#include <array>

namespace lumacrest::asset_table {

namespace {

constexpr int kPackedQuality = 5;
constexpr std::array<std::string_view, 7> kPackedExtensions{".png", ".webp", ".jpg",  ".jpeg",
                                                            ".gif", ".woff", ".woff2"};

}  // namespace

int brotli_quality_for(std::string_view key) {
    // The comparison is case-sensitive: "/a.png" gets the lower quality, "/a.PNG" the highest.
    const bool packed =
        std::ranges::any_of(kPackedExtensions, [&](std::string_view ext) { return key.ends_with(ext); });
    return packed ? kPackedQuality : BROTLI_MAX_QUALITY;
}

ToolResult<std::vector<std::uint8_t>> brotli_compress(std::span<const std::uint8_t> bytes, int quality) {
    // The bound is 0 when the input is too large for one call; an empty input still needs a byte or two.
    const std::size_t bound = BrotliEncoderMaxCompressedSize(bytes.size());
    if (bound == 0 && !bytes.empty()) return tool_error("too large to compress in one call");
    // The floor of 16 bytes keeps the buffer from being empty when the input is, so the encoder
    // has room for its end marker.
    std::vector<std::uint8_t> out(std::max<std::size_t>(bound, 16));
    // Goes in as the room available and comes back as the length written, to which the buffer is
    // then cut.
    std::size_t out_size = out.size();
    if (!BrotliEncoderCompress(quality, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, bytes.size(), bytes.data(),
                               &out_size, out.data())) {
        return tool_error("Brotli compression failed");
    }
    out.resize(out_size);
    return out;
}

}  // namespace lumacrest::asset_table
