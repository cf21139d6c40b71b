#include "delivery/image_gate.h"

#include "delivery/image_builders.h"

#include <png.h>

#include <gtest/gtest.h>

#include <string>

namespace lumacrest {
namespace {

using test::Bytes;

const std::string kDecodeFailed = "图片内容解码校验失败：";

std::string decode_failure(const Bytes& bytes) {
    const auto result = validate_and_inspect_image_bytes(bytes);
    if (result) return "accepted";
    const std::string& message = result.error().message();
    EXPECT_TRUE(message.starts_with(kDecodeFailed)) << message;
    return message.substr(std::min(message.size(), kDecodeFailed.size()));
}

std::string over_limit(std::uint32_t width, std::uint32_t height) {
    return std::to_string(width) + "x" + std::to_string(height) +
           " pixels need more than the 536870912 bytes allowed for decoding";
}

Bytes cut_tail(Bytes bytes, std::size_t count) {
    bytes.resize(bytes.size() - count);
    return bytes;
}

struct PngCase {
    const char* name;
    test::PngLayout layout;
};

class PngLayouts : public ::testing::TestWithParam<PngCase> {};

// Every layout goes through its own libpng transforms and, interlaced, through seven passes.
TEST_P(PngLayouts, DecodeToTheirSize) {
    const auto result = validate_and_inspect_image_bytes(test::make_png_with(37, 21, GetParam().layout));
    ASSERT_TRUE(result) << result.error().message();
    EXPECT_EQ(*result, (ImageInspection{"png", 37, 21}));
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, PngLayouts,
    ::testing::Values(PngCase{"Grey1", {PNG_COLOR_TYPE_GRAY, 1, false, false}},
                      PngCase{"Grey8WithKey", {PNG_COLOR_TYPE_GRAY, 8, false, true}},
                      PngCase{"Grey16", {PNG_COLOR_TYPE_GRAY, 16, false, false}},
                      PngCase{"GreyAlpha8", {PNG_COLOR_TYPE_GRAY_ALPHA, 8, false, false}},
                      PngCase{"Palette4", {PNG_COLOR_TYPE_PALETTE, 4, false, false}},
                      PngCase{"Palette8WithAlpha", {PNG_COLOR_TYPE_PALETTE, 8, false, true}},
                      PngCase{"Rgb16WithKey", {PNG_COLOR_TYPE_RGB, 16, false, true}},
                      PngCase{"Rgba16", {PNG_COLOR_TYPE_RGBA, 16, false, false}},
                      PngCase{"InterlacedRgb8", {PNG_COLOR_TYPE_RGB, 8, true, false}},
                      PngCase{"InterlacedPalette2", {PNG_COLOR_TYPE_PALETTE, 2, true, false}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PngDecoding, TruncationAnywhereFails) {
    const Bytes png = test::make_png(64, 64, test::Pattern::Noise);
    EXPECT_EQ(decode_failure(cut_tail(png, png.size() / 2)), "PNG file is truncated");
    // The pixels are complete; only the end chunk is missing.
    EXPECT_EQ(decode_failure(cut_tail(png, 12)), "PNG file is truncated");
}

TEST(PngDecoding, DamagedPixelDataFails) {
    Bytes png = test::make_png(64, 64, test::Pattern::Noise);
    png[png.size() / 2] ^= 0x55;
    EXPECT_NE(decode_failure(png), "accepted");
}

TEST(PngDecoding, SizeLimitIsCheckedFromTheHeader) {
    // A few dozen bytes that claim 40 GB of pixels are refused before any pixel memory exists.
    EXPECT_EQ(decode_failure(test::png_header_claiming(100'000, 100'000)), over_limit(100'000, 100'000));
    EXPECT_EQ(decode_failure(test::png_header_claiming(PNG_UINT_31_MAX, 16)), over_limit(PNG_UINT_31_MAX, 16));
    // Exactly 512 MiB as 8-bit RGBA passes the check and then fails on the missing pixel data.
    EXPECT_EQ(decode_failure(test::png_header_claiming(16'384, 8'192)), "Not enough image data");
    EXPECT_EQ(decode_failure(test::png_header_claiming(16'384, 8'193)), over_limit(16'384, 8'193));
}

TEST(PngDecoding, WidthsAboveLibpngsOwnDefaultLimitAreAllowed) {
    // libpng refuses more than 1,000,000 pixels a side unless told otherwise; 512 MiB is the only
    // limit, so this header is accepted and decoding stops only at the missing pixel data.
    EXPECT_EQ(decode_failure(test::png_header_claiming(1'200'000, 16)), "Not enough image data");
    EXPECT_EQ(decode_failure(test::png_header_claiming(16, 1'200'000)), "Not enough image data");
}

struct JpegCase {
    const char* name;
    test::JpegKind kind;
};

class JpegKinds : public ::testing::TestWithParam<JpegCase> {};

TEST_P(JpegKinds, DecodeToTheirSize) {
    const auto result = validate_and_inspect_image_bytes(test::make_jpeg_with(45, 23, GetParam().kind));
    ASSERT_TRUE(result) << result.error().message();
    EXPECT_EQ(*result, (ImageInspection{"jpg", 45, 23}));
}

TEST_P(JpegKinds, TruncationIsAFailureNotAWarning) {
    const Bytes jpeg = test::make_jpeg_with(64, 64, GetParam().kind);
    EXPECT_EQ(decode_failure(cut_tail(jpeg, jpeg.size() / 3)), "Premature end of JPEG file");
    // Only the end-of-image marker is missing.
    EXPECT_EQ(decode_failure(cut_tail(jpeg, 2)), "Premature end of JPEG file");
}

INSTANTIATE_TEST_SUITE_P(Kinds, JpegKinds,
                         ::testing::Values(JpegCase{"Baseline", test::JpegKind::Baseline},
                                           JpegCase{"Grey", test::JpegKind::Grey},
                                           JpegCase{"Cmyk", test::JpegKind::Cmyk},
                                           JpegCase{"Progressive", test::JpegKind::Progressive}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(JpegDecoding, SizeLimitCountsTheOutputComponents) {
    EXPECT_EQ(decode_failure(test::jpeg_header_claiming(60'000, 60'000, 3)), over_limit(60'000, 60'000));
    // 16384 x 32768 grey is exactly 512 MiB; the same as colour is three times that.
    EXPECT_EQ(decode_failure(test::jpeg_header_claiming(16'384, 32'768, 1)),
              "Quantization table 0x00 was not defined");
    EXPECT_EQ(decode_failure(test::jpeg_header_claiming(16'384, 32'768, 3)), over_limit(16'384, 32'768));
}

TEST(WebpDecoding, TranslucentImageDecodes) {
    const auto result = validate_and_inspect_image_bytes(test::make_translucent_webp(33, 19));
    ASSERT_TRUE(result) << result.error().message();
    EXPECT_EQ(*result, (ImageInspection{"webp", 33, 19}));
}

TEST(WebpDecoding, TruncationFails) {
    const Bytes webp = test::make_webp(64, 64, test::Pattern::Noise);
    EXPECT_EQ(decode_failure(cut_tail(webp, webp.size() / 2)), "WebP not enough data (truncated file)");
    EXPECT_EQ(decode_failure(cut_tail(webp, 1)), "WebP not enough data (truncated file)");
}

TEST(WebpDecoding, AnimationIsADecodeFailure) {
    EXPECT_EQ(decode_failure(test::make_animated_webp(32, 32)), "animated WebP is not supported");
}

TEST(WebpDecoding, SizeLimitIsCheckedFromTheHeader) {
    EXPECT_EQ(decode_failure(test::webp_header_claiming(60'000, 60'000)), over_limit(60'000, 60'000));
}

}  // namespace
}  // namespace lumacrest
