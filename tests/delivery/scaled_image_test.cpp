/*
 * Checks that scale_image_down shrinks a picture to a given long side and returns it as WebP. Test
 * pictures are flat coloured halves, so after decoding the copy a few sampled pixels show whether
 * orientation, colours and alpha survived. The result has two layers: a failure, or a success that
 * may hold no copy because none was needed. The last test calls the reducing JPEG decoder
 * directly.
 */
#include "delivery/scaled_image.h"

#include "delivery/image_pixels.h"
#include "support/image_fixtures.h"

#include <png.h>
#include <webp/encode.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace lumacrest {
namespace {

using test::Bytes;

// The top half red, the bottom half blue; with alpha, the right half of the blue fully clear.
std::uint8_t sample(std::uint32_t x, std::uint32_t y, std::uint32_t width, std::uint32_t height, int channel) {
    // Large flat areas let the tests sample far from an edge, where resampling and lossy coding
    // change the colour little.
    const bool top = y < height / 2;
    switch (channel) {
    case 0: return top ? 220 : 20;
    case 1: return 30;
    case 2: return top ? 20 : 220;
    default: return !top && x >= width / 2 ? 0 : 255;
    }
}

Bytes halves_png(std::uint32_t width, std::uint32_t height, bool alpha) {
    const int channels = alpha ? 4 : 3;
    // The channel count must agree with the colour type, since the row is filled at x * channels +
    // c.
    const test::PngEncoding encoding{width, height, alpha ? PNG_COLOR_TYPE_RGBA : PNG_COLOR_TYPE_RGB, 8, channels, false, 1};
    return test::encode_png(encoding, nullptr, [&](std::uint32_t y, std::span<std::uint8_t> row) {
        for (std::uint32_t x = 0; x < width; ++x)
            for (int c = 0; c < channels; ++c) row[x * channels + c] = sample(x, y, width, height, c);
    });
}

Bytes halves_jpeg(std::uint32_t width, std::uint32_t height) {
    return test::encode_jpeg({width, height, test::JpegColor::Rgb, 92, false},
                             [&](std::uint32_t y, std::span<std::uint8_t> row) {
                                 for (std::uint32_t x = 0; x < width; ++x)
                                     for (int c = 0; c < 3; ++c) row[x * 3 + c] = sample(x, y, width, height, c);
                             });
}

Bytes halves_webp(std::uint32_t width, std::uint32_t height) {
    // Widened before multiplying, so the product is computed in std::size_t and not in 32 bits.
    Bytes rgba(std::size_t{width} * height * 4);
    for (std::uint32_t y = 0; y < height; ++y)
        for (std::uint32_t x = 0; x < width; ++x)
            for (int c = 0; c < 4; ++c) rgba[(std::size_t{y} * width + x) * 4 + c] = sample(x, y, width, height, c);
    std::uint8_t* out = nullptr;
    // Lossless, so the source brings no coding error of its own. The stride is given in bytes,
    // four a pixel.
    const std::size_t size = WebPEncodeLosslessRGBA(rgba.data(), static_cast<int>(width), static_cast<int>(height),
                                                    static_cast<int>(width * 4), &out);
    // libwebp allocated the buffer, so the bytes are copied out before WebPFree releases it.
    Bytes bytes(out, out + size);
    WebPFree(out);
    return bytes;
}

struct Case {
    const char* name;
    Bytes file;
    const char* extension;
    // The side asked for; width and height below are what the copy should measure.
    std::uint32_t long_side;
    std::uint32_t width;
    std::uint32_t height;
    bool alpha;
};

// A pixel of the copy near (fx, fy) of its width and height.
const std::uint8_t* pixel_at(const RgbaImage& image, double fx, double fy) {
    // fx and fy must stay below 1, as 1.0 would land one past the last column or row. At 0.25 of
    // 384 columns this is column 96. The returned pointer is valid only while the image lives.
    const auto x = static_cast<std::size_t>(fx * image.width);
    const auto y = static_cast<std::size_t>(fy * image.height);
    return image.pixels.data() + (y * image.width + x) * 4;
}

// The tolerance of 12 covers both the resampling and the coding of the copy.
void expect_near(const std::uint8_t* pixel, std::array<int, 4> expected) {
    for (int c = 0; c < 4; ++c) EXPECT_NEAR(pixel[c], expected[static_cast<std::size_t>(c)], 12) << "channel " << c;
}

TEST(ScaledImage, ShrinksEachFormatToTheLongSideKeepingAspectColoursAndAlpha) {
    // The short side follows the aspect ratio: 2048 * 512 / 2730 = 384.1 gives 384, and 1000 * 512
    // / 1500 = 341.3 gives 341. No row has a fraction of one half or more, so these cases do not
    // tell rounding from truncation.
    const Case cases[] = {
        {"JPEG, portrait, reduced by the decoder", halves_jpeg(2048, 2730), "jpg", 512, 384, 512, false},
        {"JPEG, upper-case extension", halves_jpeg(1200, 900), "JPEG", 256, 256, 192, false},
        {"PNG, landscape", halves_png(2730, 2048, false), "png", 1024, 1024, 768, false},
        {"PNG with alpha", halves_png(1000, 1500, true), "png", 512, 341, 512, true},
        {"WebP with alpha", halves_webp(900, 1600), "webp", 256, 144, 256, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto scaled = scale_image_down(c.file, c.extension, c.long_side);
        ASSERT_TRUE(scaled) << scaled.error();
        // The outer check rules out a failure, this one rules out the answer that no copy is
        // needed.
        ASSERT_TRUE(scaled->has_value());
        const ScaledImage& copy = **scaled;
        EXPECT_EQ(copy.width, c.width);
        EXPECT_EQ(copy.height, c.height);
        const auto decoded = decode_webp_rgba(copy.webp);
        ASSERT_TRUE(decoded) << decoded.error();
        EXPECT_EQ(decoded->width, c.width);
        EXPECT_EQ(decoded->height, c.height);
        expect_near(pixel_at(*decoded, 0.25, 0.25), {220, 30, 20, 255});
        expect_near(pixel_at(*decoded, 0.25, 0.75), {20, 30, 220, 255});
        // The lower right quarter is the clear one in files with alpha. Only its alpha is
        // compared, not the colour beneath it.
        if (c.alpha)
            EXPECT_EQ(pixel_at(*decoded, 0.75, 0.75)[3], 0);
        else
            EXPECT_EQ(pixel_at(*decoded, 0.75, 0.75)[3], 255);
    }
}

// The long side is 512, so one round asks for exactly that and the other for more. Both must
// succeed with an empty value, so the picture is neither copied nor enlarged.
TEST(ScaledImage, AnImageNoLargerThanAskedNeedsNoCopy) {
    const Bytes file = halves_png(300, 512, false);
    for (const std::uint32_t side : {512u, 1024u}) {
        SCOPED_TRACE(side);
        const auto scaled = scale_image_down(file, "png", side);
        ASSERT_TRUE(scaled) << scaled.error();
        EXPECT_FALSE(scaled->has_value());
    }
}

TEST(ScaledImage, BytesTheExtensionsDecoderCannotReadAreAFailure) {
    // The PNG and the JPEG are both larger than the 256 asked for, so "no copy needed" cannot
    // stand in for the expected failure.
    const Bytes png = halves_png(600, 600, false);
    Bytes cut = halves_jpeg(1200, 1200);
    cut.resize(cut.size() / 2);
    struct Failure {
        const char* name;
        Bytes file;
        const char* extension;
    };
    const Failure failures[] = {
        {"a PNG named .jpg", png, "jpg"},
        {"a truncated JPEG", cut, "jpg"},
        {"no decoder for the extension", png, "gif"},
        {"a few bytes", Bytes{0x89, 'P', 'N'}, "png"},
    };
    for (const auto& f : failures) {
        SCOPED_TRACE(f.name);
        EXPECT_FALSE(scale_image_down(f.file, f.extension, 256));
    }
}

// For the 2048x2730 file, one eighth gives 256x342, since 341.25 is rounded up. That serves
// requests up to 342; 343 needs two eighths, 512x683. Three eighths of 2730 is 1023.75, which
// rounded up just meets 1024.
TEST(ScaledImage, TheJpegDecoderReducesToTheSmallestScaleStillAtLeastTheLongSide) {
    const Bytes file = halves_jpeg(2048, 2730);
    struct Reduction {
        // A lower bound for the long side. When it exceeds the stored size, as 5000 does, the full
        // picture comes back without enlargement.
        std::uint32_t at_least;
        std::uint32_t width;
        std::uint32_t height;
    };
    // Output sides are the stored ones times M/8, rounded up.
    const Reduction reductions[] = {
        {100, 256, 342}, {342, 256, 342}, {343, 512, 683}, {1024, 768, 1024}, {2730, 2048, 2730}, {5000, 2048, 2730},
    };
    for (const auto& r : reductions) {
        SCOPED_TRACE(r.at_least);
        const auto image = decode_jpeg_rgba_reduced(file, r.at_least);
        ASSERT_TRUE(image) << image.error();
        EXPECT_EQ(image->width, r.width);
        EXPECT_EQ(image->height, r.height);
    }
}

}  // namespace
}  // namespace lumacrest
