#pragma once

// The libpng reading both PNG decoders share: the file is read from memory, and errors unwind with
// png_longjmp into the stage that started them, with libpng's message kept for the caller.

#include <png.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace lumacrest {

// libpng unwinds with longjmp, so nothing with a destructor may live between a setjmp and the
// calls it guards: every stage touches only this plain state and buffers made before it began.
struct PngReader {
    png_structp png = nullptr;
    png_infop info = nullptr;
    std::span<const std::uint8_t> bytes;
    std::size_t offset = 0;
    std::size_t chunk_at = 0;  // where the chunk being read starts (its length field), if tracked
    std::array<char, 256> message{};

    explicit PngReader(std::span<const std::uint8_t> input) : bytes(input) {}
    PngReader(const PngReader&) = delete;
    PngReader& operator=(const PngReader&) = delete;
    ~PngReader() { png_destroy_read_struct(&png, info ? &info : nullptr, nullptr); }
};

inline PngReader& png_reader_of(void* ptr) { return *static_cast<PngReader*>(ptr); }

// Makes libpng's read and info structures with the shared error and warning handling; false when
// either could not be made.
bool create_png_reader(PngReader& r);

// Sets the format's own dimension bound and `read` as the source of bytes; call it under a setjmp
// before png_read_info.
void prepare_png_input(PngReader& r, png_rw_ptr read);

// The plain memory source: fails as truncated when fewer than `length` bytes are left.
void read_png_memory(png_structp png, png_bytep out, std::size_t length);

// The two halves of read_png_memory, for a source that looks at the bytes in between.
void check_png_input_left(png_structp png, const PngReader& r, std::size_t length);
void copy_png_input(PngReader& r, png_bytep out, std::size_t length);

}  // namespace lumacrest
