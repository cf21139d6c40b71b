#include "delivery/image_decoders.h"

#include "delivery/jpeg_reader.h"

#include <memory>

namespace lumacrest {

DecodeResult decode_jpeg_fully(std::span<const std::uint8_t> bytes) {
    JpegReader r;
    if (!read_jpeg_header(r, bytes)) return std::unexpected(r.errors.message.data());
    // The file's own components (grey 1, YCbCr or RGB 3, CMYK or YCCK 4) at one byte a sample.
    // This libjpeg-turbo decodes 8-bit samples only: a 12-bit file fails in the header ("Unsupported
    // JPEG data precision 12"), so the factor of two for wider samples is never reached.
    const std::uint32_t width = r.cinfo.image_width;
    const std::uint32_t height = r.cinfo.image_height;
    const auto components = static_cast<std::uint64_t>(r.cinfo.num_components);
    const std::uint64_t sample_bytes = r.cinfo.data_precision > 8 ? 2 : 1;
    if (auto overrun = decode_limit_overrun(width, height, std::uint64_t{width} * components * sample_bytes))
        return std::unexpected(*overrun);

    // Colour conversion and upsampling run in SIMD and cost little beside the entropy decoding;
    // skipping them (the file's own colour space, replicated chroma) measured no faster here.
    // One reused scanline buffer.
    const auto row_samples = std::size_t{r.cinfo.output_width} * static_cast<std::size_t>(r.cinfo.output_components);
    const auto row = std::make_unique_for_overwrite<JSAMPLE[]>(row_samples);
    if (!read_jpeg_scanlines(r, row.get(), 0)) return std::unexpected(r.errors.message.data());
    return DecodedSize{width, height};
}

}  // namespace lumacrest
