// Makes one size of the studio's icon from the 256 x 256 picture in resources/builtin, for the
// icon theme that the install fills:
//
//   make_app_icon SOURCE.png SIZE OUTPUT.png
//
// The source side must be a multiple of SIZE. Each output pixel is the mean of its square of
// source pixels, weighted by their alpha, so transparent corners do not darken the edge.

#include <png.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// A square of side * side pixels, four bytes each in the order R, G, B, A, rows from the top with
// no padding. Colours are not multiplied by alpha.
struct Picture {
    unsigned side = 0;
    std::vector<std::uint8_t> rgba;
};

// Fills `out` completely or returns false with the reason on stderr; after a failure `out` may be
// half set and must not be used.
bool read_picture(const char* path, Picture& out) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path)) {
        std::fprintf(stderr, "make_app_icon: %s: %s\n", path, image.message);
        return false;
    }
    // libpng converts whatever the file holds to this format. It must be set before
    // PNG_IMAGE_SIZE, which works out the buffer size from it.
    image.format = PNG_FORMAT_RGBA;
    if (image.width != image.height) {
        std::fprintf(stderr, "make_app_icon: %s is not square\n", path);
        // After a successful begin the image holds memory until the read finishes or it is freed,
        // so this early return has to free it.
        png_image_free(&image);
        return false;
    }
    out.side = image.width;
    out.rgba.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, out.rgba.data(), 0, nullptr)) {
        std::fprintf(stderr, "make_app_icon: %s: %s\n", path, image.message);
        return false;
    }
    return true;
}

// Needs a `side` that is not zero and divides source.side, which main checks first. From 256 to 64
// the factor is 4, and each output pixel gathers 16 source pixels.
Picture shrink(const Picture& source, unsigned side) {
    const unsigned factor = source.side / side;
    Picture out{side, std::vector<std::uint8_t>(std::size_t{side} * side * 4)};
    for (unsigned y = 0; y < side; ++y) {
        for (unsigned x = 0; x < side; ++x) {
            std::uint64_t sum[4] = {};
            for (unsigned dy = 0; dy < factor; ++dy) {
                // The first pixel of row dy in this square. With factor 4, x = 2, y = 1 and dy = 3
                // it is column 8 of row 7.
                const std::uint8_t* p = &source.rgba[((std::size_t{y} * factor + dy) * source.side + x * factor) * 4];
                for (unsigned dx = 0; dx < factor; ++dx, p += 4) {
                    for (int c = 0; c < 3; ++c) sum[c] += std::uint64_t{p[c]} * p[3];
                    sum[3] += p[3];
                }
            }
            std::uint8_t* q = &out.rgba[(std::size_t{y} * side + x) * 4];
            const std::uint64_t count = std::uint64_t{factor} * factor;
            // Adding half the divisor rounds to the nearest value: alphas 255, 255, 0, 0 give (510
            // + 2) / 4 = 128.
            q[3] = static_cast<std::uint8_t>((sum[3] + count / 2) / count);
            // Colour is divided by the summed alpha, not by the pixel count: two opaque pixels of
            // 200 beside two clear ones stay 200. A fully clear square has no weight to divide by
            // and becomes 0.
            for (int c = 0; c < 3; ++c)
                q[c] = sum[3] == 0 ? 0 : static_cast<std::uint8_t>((sum[c] + sum[3] / 2) / sum[3]);
        }
    }
    return out;
}

bool write_picture(const char* path, const Picture& picture) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = picture.side;
    image.height = picture.side;
    image.format = PNG_FORMAT_RGBA;
    if (!png_image_write_to_file(&image, path, 0, picture.rgba.data(), 0, nullptr)) {
        std::fprintf(stderr, "make_app_icon: %s: %s\n", path, image.message);
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: make_app_icon SOURCE.png SIZE OUTPUT.png\n");
        return 2;
    }
    char* end = nullptr;
    const unsigned long side = std::strtoul(argv[2], &end, 10);
    Picture source;
    if (!read_picture(argv[1], source)) return 1;
    // The source is read first because the size is judged against its side. Zero is ruled out
    // before the remainder is taken, and an empty argument parses as zero, so it is refused here
    // too.
    if (*end != '\0' || side == 0 || side > source.side || source.side % side != 0) {
        std::fprintf(stderr, "make_app_icon: %s is not a size that divides %u\n", argv[2], source.side);
        return 2;
    }
    return write_picture(argv[3], shrink(source, static_cast<unsigned>(side))) ? 0 : 1;
}
