#pragma once

// The libjpeg reading both JPEG decoders share: errors unwind with longjmp into the stage that
// started them, with the library's own message kept for the caller.

#include <cstdio>  // jpeglib.h needs FILE
#include <jpeglib.h>

#include <array>
#include <csetjmp>
#include <cstddef>
#include <cstdint>
#include <span>

namespace lumacrest {

// `base` must come first so the library's pointer to it is a pointer to the whole.
struct JpegErrors {
    jpeg_error_mgr base;
    std::jmp_buf jump;
    std::array<char, JMSG_LENGTH_MAX> message;
};

struct JpegReader {
    jpeg_decompress_struct cinfo{};
    JpegErrors errors{};

    JpegReader();
    JpegReader(const JpegReader&) = delete;
    JpegReader& operator=(const JpegReader&) = delete;
    ~JpegReader();
};

// Called between reading the header and working out the output size, to choose the output layout.
using JpegOutputChoice = void (*)(jpeg_decompress_struct& cinfo);

// Stops after the first scan header: size, components, sample precision and the output layout
// (the library's default, RGB for colour, unless `choose_output` sets another) are known, no
// pixel memory yet. False with the message in `r.errors` on failure.
bool read_jpeg_header(JpegReader& r, std::span<const std::uint8_t> bytes, JpegOutputChoice choose_output = nullptr);

// Decodes every scanline, the first into `first_row` and each next one `row_stride` bytes further
// (0 reuses one row), then reads through to the end-of-image marker.
bool read_jpeg_scanlines(JpegReader& r, JSAMPROW first_row, std::size_t row_stride);

}  // namespace lumacrest
