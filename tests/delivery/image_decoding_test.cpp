#include "delivery/image_gate.h"

#include "delivery/image_builders.h"
#include "support/case_names.h"

#include <png.h>

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace lumacrest {
namespace {

using test::Bytes;

const std::string kDecodeFailed = "图片内容解码校验失败：";
const std::string kTooSmall = "图片分辨率过小（需至少 16x16 像素）";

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

// A header that claims a size: what decoding it answers, which is the limit's own message only
// when the claimed pixels do not fit.
struct ClaimCase {
    const char* name;
    Bytes header;
    std::string expected;
};

void expect_claims(const std::vector<ClaimCase>& cases) {
    for (const ClaimCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(decode_failure(c.header), c.expected);
    }
}

// ---- PNG ----

struct PngCase {
    const char* name;
    test::PngLayout layout;
};
void PrintTo(const PngCase& c, std::ostream* out) { *out << c.name; }

class PngLayouts : public ::testing::TestWithParam<PngCase> {};

// Every layout is read in its own row format and, interlaced, pass by pass.
TEST_P(PngLayouts, DecodeToTheirSize) {
    const auto result = validate_and_inspect_image_bytes(test::make_png_with(37, 21, GetParam().layout));
    ASSERT_TRUE(result) << result.error().message();
    EXPECT_EQ(*result, (ImageInspection{"png", 37, 21}));
}

// Each small size leaves a different set of interlace passes empty; every one must decode (a
// miscounted pass would end in a decoding failure, not in the size check).
TEST_P(PngLayouts, EverySmallSizeDecodesPassByPass) {
    for (std::uint32_t width = 1; width <= 18; ++width) {
        for (std::uint32_t height = 1; height <= 18; ++height) {
            SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height));
            test::PngLayout layout = GetParam().layout;
            layout.interlaced = true;
            const auto result = validate_and_inspect_image_bytes(test::make_png_with(width, height, layout));
            if (width < 16 || height < 16) {
                ASSERT_FALSE(result);
                EXPECT_EQ(result.error().message(), kTooSmall);
            } else {
                EXPECT_TRUE(result) << result.error().message();
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Layouts, PngLayouts,
                         ::testing::Values(PngCase{"Grey1", {PNG_COLOR_TYPE_GRAY, 1, false, false}},
                                           PngCase{"Grey2", {PNG_COLOR_TYPE_GRAY, 2, false, false}},
                                           PngCase{"Grey8WithKey", {PNG_COLOR_TYPE_GRAY, 8, false, true}},
                                           PngCase{"Grey16", {PNG_COLOR_TYPE_GRAY, 16, false, false}},
                                           PngCase{"GreyAlpha8", {PNG_COLOR_TYPE_GRAY_ALPHA, 8, false, false}},
                                           PngCase{"GreyAlpha16", {PNG_COLOR_TYPE_GRAY_ALPHA, 16, false, false}},
                                           PngCase{"Palette4", {PNG_COLOR_TYPE_PALETTE, 4, false, false}},
                                           PngCase{"Palette8WithAlpha", {PNG_COLOR_TYPE_PALETTE, 8, false, true}},
                                           PngCase{"Rgb8", {PNG_COLOR_TYPE_RGB, 8, false, false}},
                                           PngCase{"Rgb16WithKey", {PNG_COLOR_TYPE_RGB, 16, false, true}},
                                           PngCase{"Rgba8", {PNG_COLOR_TYPE_RGBA, 8, false, false}},
                                           PngCase{"Rgba16", {PNG_COLOR_TYPE_RGBA, 16, false, false}},
                                           PngCase{"InterlacedRgb8", {PNG_COLOR_TYPE_RGB, 8, true, false}},
                                           PngCase{"InterlacedPalette2", {PNG_COLOR_TYPE_PALETTE, 2, true, false}}),
                         test::case_name);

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

// The last chunk of the given type.
test::PngChunk last_chunk(const Bytes& png, const std::string& type) {
    test::PngChunk found;
    for (const test::PngChunk& chunk : test::png_chunks(png))
        if (chunk.type == type) found = chunk;
    EXPECT_EQ(found.type, type);
    return found;
}

Bytes flipped(Bytes png, std::size_t at) {
    png[at] ^= 0x10;
    return png;
}

// The image with a tEXt chunk after IHDR whose CRC does not match.
Bytes with_damaged_text_chunk(const Bytes& png) {
    Bytes text = test::png_chunk("tEXt", test::bytes_of(std::string("Comment\0damaged", 15)));
    text.back() ^= 0x01;
    Bytes out(png.begin(), png.begin() + 33);  // signature and IHDR
    out.insert(out.end(), text.begin(), text.end());
    out.insert(out.end(), png.begin() + 33, png.end());
    return out;
}

TEST(PngDecoding, EveryCriticalChunkIsCheckedByItsCrc) {
    // Noise spreads the pixel data over several IDAT chunks.
    const Bytes png = test::make_png(96, 96, test::Pattern::Noise);
    ASSERT_GT(test::png_chunks(png).size(), 4u);
    const Bytes palette = test::make_png_with(40, 20, {PNG_COLOR_TYPE_PALETTE, 8, false, false});
    const test::PngChunk ihdr = last_chunk(png, "IHDR");
    const test::PngChunk first_idat = test::png_chunks(png)[1];
    const test::PngChunk idat = last_chunk(png, "IDAT");
    const test::PngChunk iend = last_chunk(png, "IEND");
    const test::PngChunk plte = last_chunk(palette, "PLTE");
    ASSERT_EQ(first_idat.type, "IDAT");

    // The zlib stream's own checksum (its last four bytes) is wrong while the chunk's CRC is right.
    Bytes adler = flipped(png, idat.crc_at() - 1);
    test::refresh_png_crc(adler, idat);

    expect_claims({
        {"IhdrData", flipped(png, ihdr.data_at() + 2), "IHDR: CRC error"},
        {"IhdrCrc", flipped(png, ihdr.crc_at()), "IHDR: CRC error"},
        {"PlteData", flipped(palette, plte.data_at() + 7), "PLTE: CRC error"},
        {"FirstIdatData", flipped(png, first_idat.data_at() + 100), "IDAT: CRC error"},
        {"LastIdatCrc", flipped(png, idat.crc_at() + 3), "IDAT: CRC error"},
        {"IendCrc", flipped(png, iend.crc_at() + 1), "IEND: CRC error"},
        {"ZlibChecksum", adler, "IDAT: incorrect data check"},
    });
}

TEST(PngDecoding, AnAncillaryChunkWithABadCrcIsDroppedNotFatal) {
    const auto result = validate_and_inspect_image_bytes(with_damaged_text_chunk(test::make_png(40, 30)));
    ASSERT_TRUE(result) << result.error().message();
    EXPECT_EQ(*result, (ImageInspection{"png", 40, 30}));
}

// The limit counts the rows the file holds: width x channels x bytes per sample, rows of 1, 2 or
// 4 bits rounded up to whole bytes. Exactly 512 MiB passes the check and then fails on the missing
// pixel data; one row more is refused from the header, before any pixel memory exists.
TEST(PngDecoding, SizeLimitCountsTheFilesOwnRowsFromTheHeader) {
    const std::string no_data = "Not enough image data";
    using test::png_header_claiming;
    expect_claims({
        {"Huge", png_header_claiming(100'000, 100'000), over_limit(100'000, 100'000)},
        {"WidestRow", png_header_claiming(PNG_UINT_31_MAX, 16), over_limit(PNG_UINT_31_MAX, 16)},
        {"Rgba8AtLimit", png_header_claiming(16'384, 8'192), no_data},
        {"Rgba8OverLimit", png_header_claiming(16'384, 8'193), over_limit(16'384, 8'193)},
        {"Rgb8AtLimit", png_header_claiming(16'384, 10'922, PNG_COLOR_TYPE_RGB), no_data},
        {"Rgb8OverLimit", png_header_claiming(16'384, 10'923, PNG_COLOR_TYPE_RGB), over_limit(16'384, 10'923)},
        {"Grey8AtLimit", png_header_claiming(16'384, 32'768, PNG_COLOR_TYPE_GRAY), no_data},
        {"Grey8OverLimit", png_header_claiming(16'384, 32'769, PNG_COLOR_TYPE_GRAY), over_limit(16'384, 32'769)},
        {"GreyAlpha8AtLimit", png_header_claiming(16'384, 16'384, PNG_COLOR_TYPE_GRAY_ALPHA), no_data},
        {"GreyAlpha8OverLimit", png_header_claiming(16'384, 16'385, PNG_COLOR_TYPE_GRAY_ALPHA),
         over_limit(16'384, 16'385)},
        {"Palette8AtLimit", png_header_claiming(16'384, 32'768, PNG_COLOR_TYPE_PALETTE), no_data},
        {"Palette8OverLimit", png_header_claiming(16'384, 32'769, PNG_COLOR_TYPE_PALETTE), over_limit(16'384, 32'769)},
        {"Rgba16AtLimit", png_header_claiming(8'192, 8'192, PNG_COLOR_TYPE_RGBA, 16), no_data},
        {"Rgba16OverLimit", png_header_claiming(8'192, 8'193, PNG_COLOR_TYPE_RGBA, 16), over_limit(8'192, 8'193)},
        {"Grey16AtLimit", png_header_claiming(16'384, 16'384, PNG_COLOR_TYPE_GRAY, 16), no_data},
        {"Grey16OverLimit", png_header_claiming(16'384, 16'385, PNG_COLOR_TYPE_GRAY, 16), over_limit(16'384, 16'385)},
        {"Grey1AtLimit", png_header_claiming(16'384, 262'144, PNG_COLOR_TYPE_GRAY, 1), no_data},
        {"Grey1OverLimit", png_header_claiming(16'384, 262'145, PNG_COLOR_TYPE_GRAY, 1), over_limit(16'384, 262'145)},
        // Nine 1-bit pixels take two bytes a row: rounding over the whole image would allow this.
        {"Grey1RoundedUpPerRowAtLimit", png_header_claiming(9, 268'435'456, PNG_COLOR_TYPE_GRAY, 1), no_data},
        {"Grey1RoundedUpPerRowOverLimit", png_header_claiming(9, 268'435'457, PNG_COLOR_TYPE_GRAY, 1),
         over_limit(9, 268'435'457)},
        {"Palette4AtLimit", png_header_claiming(16'383, 65'536, PNG_COLOR_TYPE_PALETTE, 4), no_data},
        {"Palette4OverLimit", png_header_claiming(16'383, 65'537, PNG_COLOR_TYPE_PALETTE, 4),
         over_limit(16'383, 65'537)},
    });
}

TEST(PngDecoding, WidthsAboveLibpngsOwnDefaultLimitAreAllowed) {
    // libpng refuses more than 1,000,000 pixels a side unless told otherwise; 512 MiB is the only
    // limit, so this header is accepted and decoding stops only at the missing pixel data.
    EXPECT_EQ(decode_failure(test::png_header_claiming(1'200'000, 16)), "Not enough image data");
    EXPECT_EQ(decode_failure(test::png_header_claiming(16, 1'200'000)), "Not enough image data");
}

// 256 MiB of 8-bit grey: four times that as RGBA would not fit, its own single channel does.
// Constant unfiltered rows keep the file small and the decode quick.
TEST(PngDecoding, AGreyImageOfSixteenThousandPixelsASideDecodes) {
    const Bytes png = test::make_flat_png(16'384, 16'384, {PNG_COLOR_TYPE_GRAY, 8, false, false});
    ASSERT_LT(png.size(), kMaxImageBytes);
    const auto result = validate_and_inspect_image_bytes(png);
    ASSERT_TRUE(result) << result.error().message();
    EXPECT_EQ(*result, (ImageInspection{"png", 16'384, 16'384}));
}

// ---- JPEG ----

struct JpegCase {
    const char* name;
    test::JpegKind kind;
};
void PrintTo(const JpegCase& c, std::ostream* out) { *out << c.name; }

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
                         test::case_name);

// The limit counts the file's own components at one byte a sample.
TEST(JpegDecoding, SizeLimitCountsTheFilesComponents) {
    const std::string no_tables = "Quantization table 0x00 was not defined";
    using test::jpeg_header_claiming;
    expect_claims({
        {"Huge", jpeg_header_claiming(60'000, 60'000, 3), over_limit(60'000, 60'000)},
        {"GreyAtLimit", jpeg_header_claiming(16'384, 32'768, 1), no_tables},
        {"ColourOfTheSameSize", jpeg_header_claiming(16'384, 32'768, 3), over_limit(16'384, 32'768)},
        {"ColourAtLimit", jpeg_header_claiming(16'384, 10'922, 3), no_tables},
        {"ColourOverLimit", jpeg_header_claiming(16'384, 10'923, 3), over_limit(16'384, 10'923)},
        {"CmykAtLimit", jpeg_header_claiming(8'192, 16'384, 4), no_tables},
        {"CmykOverLimit", jpeg_header_claiming(8'192, 16'385, 4), over_limit(8'192, 16'385)},
    });
}

// This libjpeg-turbo decodes 8-bit samples only; wider ones fail at the header, whatever the size.
TEST(JpegDecoding, TwelveBitSamplesAreRefusedByTheDecoder) {
    expect_claims({
        {"Small", test::jpeg_header_claiming(64, 64, 3, 12), "Unsupported JPEG data precision 12"},
        {"AtTheEightBitLimit", test::jpeg_header_claiming(16'384, 10'922, 3, 12), "Unsupported JPEG data precision 12"},
    });
}

// ---- WebP ----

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

TEST(WebpDecoding, LargeImagesDecodeWhole) {
    for (const bool lossless : {false, true}) {
        SCOPED_TRACE(lossless ? "lossless" : "lossy");
        const auto result =
            validate_and_inspect_image_bytes(test::make_webp(1000, 700, test::Pattern::Gradient, lossless));
        ASSERT_TRUE(result) << result.error().message();
        EXPECT_EQ(*result, (ImageInspection{"webp", 1000, 700}));
    }
}

// A still image counts 3 bytes a pixel, 4 with alpha; an animation 4 bytes a canvas pixel.
TEST(WebpDecoding, SizeLimitIsCheckedFromTheHeader) {
    const std::string no_image = "WebP not enough data (truncated file)";
    using test::webp_header_claiming;
    expect_claims({
        {"Huge", webp_header_claiming(60'000, 60'000), over_limit(60'000, 60'000)},
        {"AlphaAtLimit", webp_header_claiming(16'384, 8'192), no_image},
        {"AlphaOverLimit", webp_header_claiming(16'384, 8'193), over_limit(16'384, 8'193)},
        {"OpaqueAtLimit", webp_header_claiming(16'384, 10'922, false), no_image},
        {"OpaqueOverLimit", webp_header_claiming(16'384, 10'923, false), over_limit(16'384, 10'923)},
        // At the limit the demuxer finds no frame before any canvas exists.
        {"AnimationAtLimit", test::animated_webp_header_claiming(16'384, 8'192), "WebP bitstream error"},
        {"AnimationOverLimit", test::animated_webp_header_claiming(16'384, 8'193), over_limit(16'384, 8'193)},
    });
}

struct AnimationCase {
    const char* name;
    test::AnimationLayout layout;
};
void PrintTo(const AnimationCase& c, std::ostream* out) { *out << c.name; }

class WebpAnimations : public ::testing::TestWithParam<AnimationCase> {};

TEST_P(WebpAnimations, DecodeEveryFrameToTheCanvasSize) {
    const auto result = validate_and_inspect_image_bytes(test::make_animated_webp(64, 48, GetParam().layout));
    ASSERT_TRUE(result) << result.error().message();
    EXPECT_EQ(*result, (ImageInspection{"webp", 64, 48}));
}

TEST_P(WebpAnimations, AreBuiltOfSeveralFrames) {
    std::size_t frames = 0;
    for (const test::RiffChunk& chunk : test::webp_chunks(test::make_animated_webp(64, 48, GetParam().layout)))
        frames += chunk.type == "ANMF" ? 1 : 0;
    EXPECT_EQ(frames, static_cast<std::size_t>(GetParam().layout.frames));
}

TEST_P(WebpAnimations, TruncationFails) {
    const Bytes webp = test::make_animated_webp(64, 48, GetParam().layout);
    EXPECT_EQ(decode_failure(cut_tail(webp, webp.size() / 2)), "WebP not enough data (truncated file)");
    EXPECT_EQ(decode_failure(cut_tail(webp, 1)), "WebP not enough data (truncated file)");
}

// A larger canvas is fine (the frames sit in its corner); frames that do not fit it are refused by
// the demuxer; a canvas over the limit is refused before the decoder allocates it.
TEST_P(WebpAnimations, CanvasSizeComesFromTheHeader) {
    const Bytes webp = test::make_animated_webp(64, 48, GetParam().layout);
    const auto larger = validate_and_inspect_image_bytes(test::with_webp_canvas(webp, 100, 90));
    ASSERT_TRUE(larger) << larger.error().message();
    EXPECT_EQ(*larger, (ImageInspection{"webp", 100, 90}));
    expect_claims({
        {"SmallerThanItsFrames", test::with_webp_canvas(webp, 60, 40), "WebP bitstream error"},
        {"OverLimit", test::with_webp_canvas(webp, 16'384, 8'193), over_limit(16'384, 8'193)},
        // libwebp's own bound on a canvas (under 2^32 pixels) comes first.
        {"OverLibwebpsOwnBound", test::with_webp_canvas(webp, 1'000'000, 1'000'000), "WebP bitstream error"},
    });
}

TEST_P(WebpAnimations, SmallCanvasesAreTooSmallAfterDecoding) {
    for (const auto& [width, height] : {std::pair{15u, 200u}, {200u, 15u}, {1u, 1u}}) {
        SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height));
        const auto result =
            validate_and_inspect_image_bytes(test::make_animated_webp(width, height, GetParam().layout));
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error().message(), kTooSmall);
    }
}

INSTANTIATE_TEST_SUITE_P(Encodings, WebpAnimations,
                         ::testing::Values(AnimationCase{"Lossy", {3, false}}, AnimationCase{"Lossless", {3, true}},
                                           AnimationCase{"TwoLossyFrames", {2, false}},
                                           AnimationCase{"FiveLosslessFrames", {5, true}}),
                         test::case_name);

// The image chunk (VP8 or VP8L) of the given frame, with the ANMF chunk around it.
std::pair<test::RiffChunk, test::RiffChunk> frame_image(const Bytes& webp, int frame_number) {
    int seen = 0;
    for (const test::RiffChunk& chunk : test::webp_chunks(webp))
        if (chunk.type == "ANMF" && ++seen == frame_number) return {chunk, test::frame_chunks(webp, chunk).back()};
    ADD_FAILURE() << "no frame " << frame_number;
    return {};
}

// The container is intact and the demuxer accepts it; only decoding the frame finds the damage,
// which is answered by the frame decoder's own status.
TEST(WebpAnimationDecoding, ADamagedFrameFailsWithTheDecodersMessage) {
    const Bytes lossy = test::make_animated_webp(64, 48, {3, false});
    const auto [lossy_frame, lossy_image] = frame_image(lossy, 2);
    ASSERT_EQ(lossy_image.type, "VP8 ");

    const Bytes lossless = test::make_animated_webp(64, 48, {3, true});
    const auto [lossless_frame, lossless_image] = frame_image(lossless, 2);
    ASSERT_EQ(lossless_image.type, "VP8L");
    Bytes scrambled = lossless;
    for (std::size_t i = 20; i < 28; ++i) scrambled[lossless_image.at + 8 + i] ^= 0xFF;

    const auto [last_frame, last_image] = frame_image(lossy, 3);
    expect_claims({
        {"LossyFrameCutShort", test::shorten_chunk(lossy, lossy_image, lossy_image.size / 2, &lossy_frame),
         "WebP animation frame 2: not enough data (truncated file)"},
        {"LastFrameCutShort", test::shorten_chunk(lossy, last_image, last_image.size / 2, &last_frame),
         "WebP animation frame 3: not enough data (truncated file)"},
        {"LosslessFrameScrambled", scrambled, "WebP animation frame 2: bitstream error"},
        {"LosslessFrameCutShort",
         test::shorten_chunk(lossless, lossless_image, lossless_image.size / 2, &lossless_frame),
         "WebP animation frame 2: bitstream error"},
        // A frame header that does not fit its chunk is already refused by the demuxer.
        {"LossyFrameHeaderCut", test::shorten_chunk(lossy, lossy_image, 12, &lossy_frame), "WebP bitstream error"},
    });
}

}  // namespace
}  // namespace lumacrest
