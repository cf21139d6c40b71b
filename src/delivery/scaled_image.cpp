/*
 * Turns an encoded image into a smaller WebP copy. The size is read from the header first, so a
 * file that is already small enough is answered without decoding any pixels. Otherwise the target
 * size is worked out, the file is decoded to RGBA, and libwebp rescales and encodes the result.
 * Each step hands its failure back as text, and the first failure ends the work.
 */
#include "delivery/scaled_image.h"

#include "delivery/image_pixels.h"
#include "delivery/jpeg_reader.h"
#include "util/text.h"

#include <webp/decode.h>
#include <webp/encode.h>

#include <algorithm>
#include <cmath>

namespace lumacrest {

namespace {

// Fine enough that the copy cannot be told from the file at the size it is shown.
constexpr float kWebpQuality = 90;
// A fast encoder setting: the copy is made while the page waits for it.
constexpr int kWebpMethod = 2;

struct PixelSize {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t long_side() const { return std::max(width, height); }
};

using SizeResult = std::expected<PixelSize, std::string>;

// The caller must have checked that four bytes exist at `offset`. The bytes 0, 0, 1, 44 give 256 +
// 44 = 300.
std::uint32_t big_endian_at(std::span<const std::uint8_t> bytes, std::size_t offset) {
    return std::uint32_t{bytes[offset]} << 24 | std::uint32_t{bytes[offset + 1]} << 16 |
           std::uint32_t{bytes[offset + 2]} << 8 | bytes[offset + 3];
}

// The header chunk comes first in every PNG: signature, length, "IHDR", width, height.
SizeResult png_size(std::span<const std::uint8_t> bytes) {
    static constexpr std::uint8_t kStart[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
    // 24 bytes are the 16 of `kStart` plus two four-byte sizes. The length is tested first, so
    // neither the comparison nor the two reads below can pass the end of the span.
    if (bytes.size() < 24 || !std::equal(std::begin(kStart), std::end(kStart), bytes.begin()))
        return std::unexpected("PNG header missing");
    return PixelSize{big_endian_at(bytes, 16), big_endian_at(bytes, 20)};
}

// Uses the file's own dimensions, not the output ones, so the target is worked out from the
// full-size image. No scanline is decoded here.
SizeResult jpeg_size(std::span<const std::uint8_t> bytes) {
    JpegReader r;
    if (!read_jpeg_header(r, bytes)) return std::unexpected(r.errors.message.data());
    return PixelSize{r.cinfo.image_width, r.cinfo.image_height};
}

SizeResult webp_size(std::span<const std::uint8_t> bytes) {
    int width = 0;
    int height = 0;
    if (!WebPGetInfo(bytes.data(), bytes.size(), &width, &height)) return std::unexpected("WebP header unreadable");
    return PixelSize{static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height)};
}

// Matches the extension exactly, so it must arrive in lower case.
SizeResult stored_size(std::span<const std::uint8_t> bytes, std::string_view extension) {
    if (extension == "png") return png_size(bytes);
    if (extension == "jpg" || extension == "jpeg") return jpeg_size(bytes);
    if (extension == "webp") return webp_size(bytes);
    return std::unexpected("no image decoder for the file extension \"" + to_valid_utf8(extension) + "\"");
}

// The long side made `long_side`, the short one in proportion, at least one pixel.
PixelSize scaled_size(PixelSize size, std::uint32_t long_side) {
    // The long side is set exactly and only the short one is rounded: 4000x3000 with 400 gives a
    // factor of 0.1 and 400x300. For 1000x1 the short side rounds to 0 and is raised to 1. The
    // source's long side must not be zero, which the caller's early return ensures.
    const double factor = static_cast<double>(long_side) / size.long_side();
    const auto shrink = [factor](std::uint32_t side) {
        return std::max<std::uint32_t>(1, static_cast<std::uint32_t>(std::lround(side * factor)));
    };
    return size.width >= size.height ? PixelSize{long_side, shrink(size.height)}
                                     : PixelSize{shrink(size.width), long_side};
}

// A JPEG is reduced by the decoder itself as far as the target allows; the others decode whole.
PixelsResult decode_for(std::span<const std::uint8_t> bytes, std::string_view extension, PixelSize target) {
    // The decoder reduces in eighths and stops at or above the target: for 4000x3000 and a target
    // of 400 it gives 500x375, leaving the last step to the rescaler.
    if (extension == "jpg" || extension == "jpeg") return decode_jpeg_rgba_reduced(bytes, target.long_side());
    return decode_rgba_by_extension(bytes, extension);
}

// Owns the pixel memory libwebp attaches to the picture and frees it on every return path. Copying
// is deleted because two copies would free the same memory.
class Picture {
public:
    Picture() { WebPPictureInit(&m_picture); }
    Picture(const Picture&) = delete;
    Picture& operator=(const Picture&) = delete;
    ~Picture() { WebPPictureFree(&m_picture); }
    WebPPicture* get() { return &m_picture; }

private:
    WebPPicture m_picture;
};

// Owns the buffer that WebPMemoryWrite grows during encoding. `bytes()` builds a separate result,
// since the destructor releases that buffer.
class MemoryWriter {
public:
    MemoryWriter() { WebPMemoryWriterInit(&m_writer); }
    MemoryWriter(const MemoryWriter&) = delete;
    MemoryWriter& operator=(const MemoryWriter&) = delete;
    ~MemoryWriter() { WebPMemoryWriterClear(&m_writer); }
    WebPMemoryWriter* get() { return &m_writer; }
    Bytes bytes() const { return Bytes(m_writer.mem, m_writer.mem + m_writer.size); }

private:
    WebPMemoryWriter m_writer;
};

// libwebp's rescaler averages every source pixel into the smaller picture (alpha-weighted), then
// the picture is encoded.
std::expected<Bytes, std::string> encode_scaled(const RgbaImage& image, PixelSize target) {
    WebPConfig config;
    if (!WebPConfigPreset(&config, WEBP_PRESET_PICTURE, kWebpQuality)) return std::unexpected("WebP version mismatch");
    // Set after the preset, which fills in the whole configuration and would overwrite it.
    config.method = kWebpMethod;
    Picture picture;
    // Has to be set, along with the size, before the import, which looks at it to decide whether
    // to store ARGB or YUV samples.
    picture.get()->use_argb = 1;
    picture.get()->width = static_cast<int>(image.width);
    picture.get()->height = static_cast<int>(image.height);
    if (!WebPPictureImportRGBA(picture.get(), image.pixels.data(), static_cast<int>(image.width * 4)))
        return std::unexpected("WebP picture out of memory");
    // Skipped when the decoded image already has the target size, as when a 4000x3000 JPEG reduced
    // by 8 meets a target of 500x375.
    if ((image.width != target.width || image.height != target.height) &&
        !WebPPictureRescale(picture.get(), static_cast<int>(target.width), static_cast<int>(target.height)))
        return std::unexpected("WebP picture could not be rescaled");
    // Must outlive WebPEncode, which reaches it through `custom_ptr`.
    MemoryWriter writer;
    picture.get()->writer = WebPMemoryWrite;
    picture.get()->custom_ptr = writer.get();
    if (!WebPEncode(&config, picture.get()))
        return std::unexpected("WebP encoding failed (" + std::to_string(picture.get()->error_code) + ")");
    return writer.bytes();
}

}  // namespace

ScaledImageResult scale_image_down(std::span<const std::uint8_t> bytes, std::string_view extension,
                                   std::uint32_t long_side) {
    // Lowered once here, because both the size lookup and the decoder choice compare against
    // lower-case names.
    const std::string lowered = ascii_lowercase(extension);
    const auto size = stored_size(bytes, lowered);
    if (!size) return std::unexpected(size.error());
    // An empty optional is a success meaning no copy is needed. A `long_side` of zero is answered
    // the same way, so past this line both the wanted and the stored long side are above zero.
    if (long_side == 0 || size->long_side() <= long_side) return std::optional<ScaledImage>{};
    // Taken from the stored size rather than the decoded one, so the rounding in a reduced JPEG
    // does not affect the final proportions.
    const PixelSize target = scaled_size(*size, long_side);
    const auto image = decode_for(bytes, lowered, target);
    if (!image) return std::unexpected(image.error());
    auto webp = encode_scaled(*image, target);
    if (!webp) return std::unexpected(webp.error());
    return std::optional<ScaledImage>{ScaledImage{target.width, target.height, std::move(*webp)}};
}

}  // namespace lumacrest
