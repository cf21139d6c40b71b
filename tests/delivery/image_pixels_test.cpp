/*
 * Checks that PNG, JPEG and WebP files decode to 8-bit RGBA, four bytes a pixel with no gaps
 * between rows. Expected pixels come from a second libpng reader, from the builders' raw pixels,
 * or from values written out by hand. Failures are plain strings in PixelsResult, and several
 * tests compare them word for word. The last tests cover what the decoders share: the memory limit
 * and the choice of decoder by file extension.
 */
#include "delivery/image_pixels.h"

#include "delivery/image_builders.h"
#include "support/case_names.h"

#include <png.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace lumacrest {
namespace {

using test::Bytes;

// The limit is 16384 * 8192 * 4 = 536870912 bytes. It is written out as text, so a changed limit
// has to be changed here too.
std::string over_limit(std::uint32_t width, std::uint32_t height) {
    return std::to_string(width) + "x" + std::to_string(height) +
           " pixels need more than the 536870912 bytes allowed for decoding";
}

// count must not exceed the size, or the unsigned subtraction wraps round. The parameter is a
// copy, so the caller's file stays whole.
Bytes cut_tail(Bytes bytes, std::size_t count) {
    bytes.resize(bytes.size() - count);
    return bytes;
}

// Success becomes the word "decoded", so a comparison with an expected error fails readably, and
// error() is asked for only when there is one.
std::string failure_of(const PixelsResult& result) { return result ? std::string("decoded") : result.error(); }

// libpng's simplified reader: another road through the format to the same 8-bit RGBA, for layouts
// of at most 8 bits a sample (it treats 16-bit samples as linear light, which this decoder does
// not).
Bytes reference_png_rgba(const Bytes& png) {
    // Zeroed first because libpng requires the opaque pointer to be null and the version to be set
    // before reading begins.
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    EXPECT_TRUE(png_image_begin_read_from_memory(&image, png.data(), png.size())) << image.message;
    // Has to come after the header is read and before the size is computed: PNG_IMAGE_SIZE
    // multiplies the header's dimensions by the channels of this format. For 37x21 that is 37 * 4
    // * 21 = 3108 bytes.
    image.format = PNG_FORMAT_RGBA;
    Bytes pixels(PNG_IMAGE_SIZE(image));
    // No background colour, the default row stride of 0, and no colour map, as RGBA output is not
    // indexed.
    EXPECT_TRUE(png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) << image.message;
    png_image_free(&image);
    return pixels;
}

struct PngLayoutCase {
    const char* name;
    test::PngLayout layout;
};

class PngPixels : public ::testing::TestWithParam<PngLayoutCase> {};

// Palettes, small grey samples and colour keys all end as the same RGBA the reference reads.
TEST_P(PngPixels, MatchTheReferenceReader) {
    // Each layout is encoded both ways. At 37 pixels a row of 1-bit samples ends inside its fifth
    // byte and one of 4-bit samples inside its nineteenth, so mistakes in unpacking partial bytes
    // show up.
    for (const bool interlaced : {false, true}) {
        SCOPED_TRACE(interlaced ? "interlaced" : "progressive");
        // A copy, since the parameter itself is const and interlacing is set per round.
        test::PngLayout layout = GetParam().layout;
        layout.interlaced = interlaced;
        const Bytes png = test::make_png_with(37, 21, layout);
        const auto decoded = decode_png_rgba(png);
        ASSERT_TRUE(decoded) << decoded.error();
        EXPECT_EQ(decoded->width, 37u);
        EXPECT_EQ(decoded->height, 21u);
        EXPECT_EQ(decoded->pixels, reference_png_rgba(png));
    }
}

// The rows give colour type, bit depth, interlacing, which the test overwrites, and whether the
// file carries a colour key or palette alpha.
INSTANTIATE_TEST_SUITE_P(Layouts, PngPixels,
                         ::testing::Values(PngLayoutCase{"Grey1", {PNG_COLOR_TYPE_GRAY, 1, false, false}},
                                           PngLayoutCase{"Grey8WithKey", {PNG_COLOR_TYPE_GRAY, 8, false, true}},
                                           PngLayoutCase{"GreyAlpha8", {PNG_COLOR_TYPE_GRAY_ALPHA, 8, false, false}},
                                           PngLayoutCase{"Palette4", {PNG_COLOR_TYPE_PALETTE, 4, false, false}},
                                           PngLayoutCase{"Palette8WithAlpha", {PNG_COLOR_TYPE_PALETTE, 8, false, true}},
                                           PngLayoutCase{"Rgb8", {PNG_COLOR_TYPE_RGB, 8, false, false}},
                                           PngLayoutCase{"Rgb8WithKey", {PNG_COLOR_TYPE_RGB, 8, false, true}},
                                           PngLayoutCase{"Rgba8", {PNG_COLOR_TYPE_RGBA, 8, false, false}}),
                         test::case_name);

TEST(PngPixelDecoding, SixteenBitSamplesAreScaledToEightBits) {
    // Samples 0x0000, 0x8080 and 0xFFFF in turn, alpha 0xFFFF.
    const std::uint16_t samples[] = {0x0000, 0x8080, 0xFFFF};
    // Three pixels in one row, with four channels of two bytes each: 24 bytes.
    const Bytes png =
        test::encode_png({3, 1, PNG_COLOR_TYPE_RGBA, 16, 4}, nullptr, [&](std::uint32_t, std::span<std::uint8_t> row) {
            for (std::size_t i = 0; i < row.size(); i += 2) {
                // At i = 12 this gives pixel 1 and channel 2, the blue of the middle pixel.
                const std::size_t pixel = i / 8, channel = i / 2 % 4;
                const std::uint16_t v = channel == 3 ? 0xFFFF : samples[pixel];
                // PNG stores 16-bit samples with the high byte first.
                row[i] = static_cast<std::uint8_t>(v >> 8);
                row[i + 1] = static_cast<std::uint8_t>(v);
            }
        });
    const auto decoded = decode_png_rgba(png);
    ASSERT_TRUE(decoded) << decoded.error();
    // All three samples are multiples of 257, so scaling is exact: 0x8080 = 128 * 257 gives 0x80,
    // and 0xFFFF = 255 * 257 gives 255.
    EXPECT_EQ(decoded->pixels, (Bytes{0, 0, 0, 255, 0x80, 0x80, 0x80, 255, 255, 255, 255, 255}));
}

TEST(PngPixelDecoding, AnOpaqueImageGetsFullAlpha) {
    const Bytes rgba = test::make_rgba_pixels(40, 30, test::Pattern::Gradient);
    const auto with_alpha = decode_png_rgba(test::make_png(40, 30, test::Pattern::Gradient, true));
    const auto without_alpha = decode_png_rgba(test::make_png(40, 30, test::Pattern::Gradient, false));
    ASSERT_TRUE(with_alpha && without_alpha);
    // The gradient's own alpha is 255 throughout, so both read back as the pixels encoded.
    EXPECT_EQ(with_alpha->pixels, rgba);
    // This file has no alpha channel, so the decoder must supply the 255 in every fourth byte.
    EXPECT_EQ(without_alpha->pixels, rgba);
}

// Each image is one flat colour, so every pixel can be held to the same values. JPEG is lossy,
// hence a tolerance of 3 on the colours; alpha is not stored in the file and must be exactly 255.
TEST(JpegPixelDecoding, EveryColourLayoutGivesRgba) {
    struct Case {
        const char* name;
        test::JpegColor color;
        std::vector<std::uint8_t> sample;  // one pixel's components, the whole image of it
        std::vector<int> rgb;              // what it looks like
    };
    // In the inverted form a cyan of 0 is full ink and removes all red, giving 0, 255, 255; a
    // black of 0 darkens everything to 0.
    const Case cases[] = {
        {"Rgb", test::JpegColor::Rgb, {200, 40, 90}, {200, 40, 90}},
        {"Grey", test::JpegColor::Grey, {120}, {120, 120, 120}},
        // As Adobe's files hold it (its marker is written for CMYK): inverted, 255 meaning no ink.
        {"CmykNoInk", test::JpegColor::Cmyk, {255, 255, 255, 255}, {255, 255, 255}},
        {"CmykFullCyan", test::JpegColor::Cmyk, {0, 255, 255, 255}, {0, 255, 255}},
        {"CmykFullBlack", test::JpegColor::Cmyk, {255, 255, 255, 0}, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes jpeg = test::encode_jpeg({24, 16, c.color, 95}, [&](std::uint32_t, std::span<std::uint8_t> row) {
            // Every row starts on a pixel boundary, so the index modulo the component count picks
            // the right component.
            for (std::size_t i = 0; i < row.size(); ++i) row[i] = c.sample[i % c.sample.size()];
        });
        const auto decoded = decode_jpeg_rgba(jpeg);
        ASSERT_TRUE(decoded) << decoded.error();
        ASSERT_EQ(decoded->pixels.size(), 24u * 16u * 4u);
        for (std::size_t i = 0; i < decoded->pixels.size(); i += 4) {
            for (std::size_t channel = 0; channel < 3; ++channel)
                ASSERT_NEAR(decoded->pixels[i + channel], c.rgb[channel], 3) << "pixel " << i / 4;
            ASSERT_EQ(decoded->pixels[i + 3], 255);
        }
    }
}

// Noise makes misplaced pixels visible, and the comparison covers width, height and every byte,
// alpha included.
TEST(WebpPixelDecoding, LosslessStillsComeBackExactly) {
    const auto decoded = decode_webp_rgba(test::make_webp(33, 20, test::Pattern::Noise, true));
    ASSERT_TRUE(decoded) << decoded.error();
    EXPECT_EQ(*decoded, (RgbaImage{33, 20, test::make_rgba_pixels(33, 20, test::Pattern::Noise)}));
}

TEST(WebpPixelDecoding, TranslucencyIsKept) {
    const auto decoded = decode_webp_rgba(test::make_translucent_webp(32, 32));
    ASSERT_TRUE(decoded) << decoded.error();
    // Checked before indexing: pixels[3] is the alpha of the first pixel and back() that of the
    // last.
    ASSERT_EQ(decoded->pixels.size(), 32u * 32u * 4u);
    // A decoder that flattened the image to opaque would give 255 here.
    EXPECT_LT(decoded->pixels[3], 32);  // the first pixels are nearly transparent
    EXPECT_GT(decoded->pixels.back(), 200);
}

TEST(WebpPixelDecoding, AnAnimationGivesItsFirstFrameOnTheCanvas) {
    const auto decoded = decode_webp_rgba(test::make_animated_webp(40, 24, {.frames = 3, .lossless = true}));
    ASSERT_TRUE(decoded) << decoded.error();
    // Frame 1 is the gradient with 97 added to red.
    Bytes first = test::make_rgba_pixels(40, 24, test::Pattern::Gradient);
    // The cast wraps modulo 256, so a red of 200 becomes 297 - 256 = 41. Lossless frames allow an
    // exact comparison.
    for (std::size_t i = 0; i < first.size(); i += 4) first[i] = static_cast<std::uint8_t>(first[i] + 97);
    EXPECT_EQ(*decoded, (RgbaImage{40, 24, first}));
}

// Half of each file is removed, so the header is intact and the data runs out during decoding.
TEST(PixelDecoding, DamagedFilesFailWithTheDecodersText) {
    const Bytes png = test::make_png(64, 64, test::Pattern::Noise);
    const Bytes jpeg = test::make_jpeg(64, 64, test::Pattern::Noise);
    const Bytes webp = test::make_webp(64, 64, test::Pattern::Noise);
    EXPECT_EQ(failure_of(decode_png_rgba(cut_tail(png, png.size() / 2))), "PNG file is truncated");
    // The JPEG reader would fill a cut stream with grey; that warning is the failure.
    EXPECT_EQ(failure_of(decode_jpeg_rgba(cut_tail(jpeg, jpeg.size() / 2))), "Premature end of JPEG file");
    EXPECT_EQ(failure_of(decode_webp_rgba(cut_tail(webp, webp.size() / 2))), "WebP not enough data (truncated file)");
}

// One row too many comes to 16384 * 8193 * 4 = 536936448 bytes. The same image takes 134234112
// bytes as grey and 402702336 as RGB, both below the limit, so counting the file's own channels
// would let it through.
TEST(PixelDecoding, TheLimitCountsFourBytesAPixelBeforeAnyPixelBuffer) {
    // 16384 x 8192 RGBA is exactly the limit; one row more is over it, though as grey or RGB it
    // would fit the gate's count.
    struct Case {
        const char* name;
        PixelsResult decoded;
        std::string expected;
    };
    // The decoders run while this array is built, before the loop, so the trace names only the
    // failed comparison and not a crash inside a decoder.
    const Case cases[] = {
        {"PngGreyOverRgbaLimit", decode_png_rgba(test::png_header_claiming(16384, 8193, PNG_COLOR_TYPE_GRAY)),
         over_limit(16384, 8193)},
        {"JpegGreyOverRgbaLimit", decode_jpeg_rgba(test::jpeg_header_claiming(16384, 8193, 1)),
         over_limit(16384, 8193)},
        {"WebpOverRgbaLimit", decode_webp_rgba(test::webp_header_claiming(16384, 8193, false)),
         over_limit(16384, 8193)},
        {"AnimationOverRgbaLimit", decode_webp_rgba(test::animated_webp_header_claiming(16384, 8193)),
         over_limit(16384, 8193)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(failure_of(c.decoded), c.expected);
    }
}

TEST(PixelDecoding, TheExtensionChoosesTheDecoder) {
    const Bytes png = test::make_png(20, 20);
    struct Case {
        const char* extension;
        bool decodes;
    };
    // "jpg", "jpeg" and "webp" fail because their decoders are handed PNG bytes; "gif" and the
    // empty extension have no decoder at all.
    for (const Case c : {Case{"png", true}, Case{"PNG", true}, Case{"jpg", false}, Case{"jpeg", false},
                         Case{"webp", false}, Case{"gif", false}, Case{"", false}}) {
        SCOPED_TRACE(c.extension);
        EXPECT_EQ(decode_rgba_by_extension(png, c.extension).has_value(), c.decodes);
    }
    // No second guess from the content: PNG bytes under a JPEG name get the JPEG reader's verdict.
    EXPECT_EQ(failure_of(decode_rgba_by_extension(png, "JPG")), failure_of(decode_jpeg_rgba(png)));
    // The message quotes the extension it was given.
    EXPECT_EQ(failure_of(decode_rgba_by_extension(png, "gif")), "no image decoder for the file extension \"gif\"");
    // Letter case is ignored for the other two formats as well.
    EXPECT_TRUE(decode_rgba_by_extension(test::make_jpeg(20, 20), "JpEg"));
    EXPECT_TRUE(decode_rgba_by_extension(test::make_webp(20, 20), "WEBP"));
}

}  // namespace
}  // namespace lumacrest
