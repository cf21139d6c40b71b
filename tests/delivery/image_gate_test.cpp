/*
 * Feeds byte strings to validate_and_inspect_image_bytes and checks either the exact refusal text
 * or the extension, width and height it reports. The cases pin the order of the checks: the byte
 * count first, then the leading signature, and only then decoding. Most refusals pass through one
 * helper that turns a result into text, while inputs shorter than a real file are made by padding
 * a few leading bytes. The parameterised suites run one rule over many signatures or over each
 * codec the gate accepts.
 */
#include "delivery/image_gate.h"

#include "delivery/image_builders.h"
#include "support/case_names.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace lumacrest {
namespace {

using test::Bytes;
using test::bytes_of;
using namespace std::string_view_literals;

// Compared as whole strings, so a change of wording in the gate has to be repeated here.
constexpr const char* kEmptyOrBroken = "图片文件为空或已损坏";
constexpr const char* kTooLarge = "单张图片体积不能超过 25MB";
// Given when no known signature matches; the next text, which differs by one word, is for a
// signature that is recognised but refused.
constexpr const char* kUnknownFormat = "不支持的图片格式（仅支持 PNG / JPG / WebP）";
constexpr const char* kRefusedEncoding = "不支持的图片编码格式（仅支持 PNG / JPG / WebP）";
// Only a prefix: the reason for the failure follows it, so tests match it through
// is_decode_failure.
constexpr const char* kDecodeFailed = "图片内容解码校验失败：";
constexpr const char* kTooSmall = "图片分辨率过小（需至少 16x16 像素）";

// Because it resizes, a head longer than size would be cut; the heads used here are all shorter.
Bytes padded(Bytes head, std::size_t size, std::uint8_t fill = 0) {
    head.resize(size, fill);
    return head;
}

// An accepted image comes back as "accepted as png" or the like, which equals no refusal text, so
// the failed comparison says what happened. The error kind is checked here for every caller.
std::string refusal(const Bytes& bytes) {
    const auto result = validate_and_inspect_image_bytes(bytes);
    if (result) return "accepted as " + result->extension;
    EXPECT_EQ(result.error().kind(), ErrorKind::Validation);
    return result.error().message();
}

// The bare prefix does not count: some detail must follow it.
bool is_decode_failure(const std::string& message) {
    return message.starts_with(kDecodeFailed) && message.size() > std::string(kDecodeFailed).size();
}

// Fifteen bytes are one short of the minimum. The complete PNG signature in the second case
// changes nothing, since length is checked before content.
TEST(ImageGateSize, RefusesFewerThanSixteenBytes) {
    EXPECT_EQ(refusal({}), kEmptyOrBroken);
    EXPECT_EQ(refusal(padded(bytes_of("\x89PNG\r\n\x1A\n"), 15)), kEmptyOrBroken);
    EXPECT_EQ(refusal(padded(bytes_of("hello"), 15, 'x')), kEmptyOrBroken);
}

// Eight signature bytes and eight zeros pass the length and signature checks, so the refusal has
// to come from decoding.
TEST(ImageGateSize, SixteenBytesReachTheDecoder) {
    EXPECT_TRUE(is_decode_failure(refusal(padded(bytes_of("\x89PNG\r\n\x1A\n"), 16))));
}

// The limit is inclusive. The assertion on the size keeps the test from passing with a file that
// the builder left below the limit.
TEST(ImageGateSize, AcceptsAnImageOfExactlyTheLimit) {
    const Bytes png = test::pad_png_to(test::make_png(64, 48), kMaxImageBytes);
    ASSERT_EQ(png.size(), kMaxImageBytes);
    const auto result = validate_and_inspect_image_bytes(png);
    ASSERT_TRUE(result) << result.error().message();
    EXPECT_EQ(*result, (ImageInspection{"png", 64, 48}));
}

// With fewer bytes the GIF head would be a refused encoding and the text an unknown format;
// getting the size message for both shows that size is judged first.
TEST(ImageGateSize, OneByteOverTheLimitIsRefusedWhateverItHolds) {
    Bytes png = test::pad_png_to(test::make_png(64, 48), kMaxImageBytes);
    png.push_back(0);
    EXPECT_EQ(refusal(png), kTooLarge);
    EXPECT_EQ(refusal(padded(bytes_of("GIF89a"), kMaxImageBytes + 1)), kTooLarge);
    EXPECT_EQ(refusal(padded(bytes_of("plain text"), kMaxImageBytes + 1, 'x')), kTooLarge);
}

// Shared by both signature suites; head holds just the leading bytes, which the tests pad with
// zeros to 64.
struct SignatureCase {
    const char* name;
    Bytes head;
};
// GoogleTest finds this by argument-dependent lookup and prints the name instead of a dump of the
// struct.
void PrintTo(const SignatureCase& c, std::ostream* out) { *out << c.name; }

class RefusedSignature : public ::testing::TestWithParam<SignatureCase> {};

// A head and zeros hold no decodable image, so this text instead of a decoding failure proves the
// signature alone decided.
TEST_P(RefusedSignature, IsRecognisedAndRefusedBeforeDecoding) {
    EXPECT_EQ(refusal(padded(GetParam().head, 64)), kRefusedEncoding);
}

// Spells out heads that contain zero bytes.
Bytes head(std::initializer_list<std::uint8_t> bytes) { return Bytes(bytes); }

// The two AVIF rows differ only in the third and fourth bytes, 0x00 0x1C against 0xAB 0xCD, so the
// match must rest on "ftypavif" and not on one particular box size.
INSTANTIATE_TEST_SUITE_P(
    EveryRefusedRow, RefusedSignature,
    ::testing::Values(SignatureCase{"Gif89a", bytes_of("GIF89a")}, SignatureCase{"Gif87a", bytes_of("GIF87a")},
                      SignatureCase{"TiffBigEndian", head({0x4D, 0x4D, 0x00, 0x2A})},
                      SignatureCase{"TiffLittleEndian", head({0x49, 0x49, 0x2A, 0x00})},
                      SignatureCase{"Dds", bytes_of("DDS ")}, SignatureCase{"Bmp", bytes_of("BM")},
                      SignatureCase{"Ico", head({0x00, 0x00, 0x01, 0x00})},
                      SignatureCase{"RadianceHdr", bytes_of("#?RADIANCE")},
                      SignatureCase{"Avif", head({0, 0, 0, 0x1C, 'f', 't', 'y', 'p', 'a', 'v', 'i', 'f'})},
                      SignatureCase{"AvifAnyBoxSize", head({0, 0, 0xAB, 0xCD, 'f', 't', 'y', 'p', 'a', 'v', 'i', 'f'})},
                      SignatureCase{"OpenExr", head({0x76, 0x2F, 0x31, 0x01})}, SignatureCase{"Qoi", bytes_of("qoif")},
                      SignatureCase{"P1", bytes_of("P1")}, SignatureCase{"P2", bytes_of("P2")},
                      SignatureCase{"P3", bytes_of("P3")}, SignatureCase{"P4", bytes_of("P4")},
                      SignatureCase{"P5", bytes_of("P5")}, SignatureCase{"P6", bytes_of("P6")},
                      SignatureCase{"P7", bytes_of("P7")}, SignatureCase{"Farbfeld", bytes_of("farbfeld")}),
    test::case_name);

class UnrecognisedSignature : public ::testing::TestWithParam<SignatureCase> {};

TEST_P(UnrecognisedSignature, IsAnUnsupportedFormat) {
    EXPECT_EQ(refusal(padded(GetParam().head, 64)), kUnknownFormat);
}

// Many rows sit next to an accepted or refused signature: P8 follows P7, the PNG row ends in 0x0B
// instead of 0x0A, and the "ftyp" row names heic. The RIFF head needs the sv literal, because a
// plain C string would end at its first zero byte.
INSTANTIATE_TEST_SUITE_P(NearMissesAndOthers, UnrecognisedSignature,
                         ::testing::Values(SignatureCase{"Tga", head({0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00})},
                                           SignatureCase{"Pcx", head({0x0A, 0x05, 0x01, 0x08})},
                                           SignatureCase{"Text", bytes_of("Hello, this is a plain text file.")},
                                           SignatureCase{"Gif88a", bytes_of("GIF88a")},
                                           SignatureCase{"RiffWave", bytes_of("RIFF\x24\x00\x00\x00WAVEfmt "sv)},
                                           SignatureCase{"PnmDigitOutOfRange", bytes_of("P8")},
                                           SignatureCase{"PngSignatureBroken", bytes_of("\x89PNG\r\n\x1A\x0B")},
                                           SignatureCase{"JpegTwoBytesOnly", head({0xFF, 0xD8, 0x00})},
                                           SignatureCase{"AvifOtherBrand",
                                                         head({0, 0, 0, 0x1C, 'f', 't', 'y', 'p', 'h', 'e', 'i', 'c'})},
                                           SignatureCase{"Zeros", head({0, 0, 0, 0})}),
                         test::case_name);

// Bytes 4 to 7 are the RIFF length. Matching must skip them, so the damaged file is still taken
// for WebP and fails later, in decoding.
TEST(ImageGateSignature, WebpIsRecognisedWhateverItsSizeFieldHolds) {
    Bytes webp = test::make_webp(32, 32);
    for (int i = 4; i < 8; ++i) webp[i] = 0xEE;
    EXPECT_TRUE(is_decode_failure(refusal(webp)));
}

// The signature settles the decoder once; the intact JPEG behind it must not rescue the file.
TEST(ImageGateSignature, PngSignatureWithJpegDataIsNotRetriedAsJpeg) {
    Bytes bytes = bytes_of("\x89PNG\r\n\x1A\n");
    const Bytes jpeg = test::make_jpeg(32, 32);
    bytes.insert(bytes.end(), jpeg.begin(), jpeg.end());
    EXPECT_TRUE(is_decode_failure(refusal(bytes)));
}

struct CodecCase {
    const char* name;
    Bytes (*make)(std::uint32_t, std::uint32_t);
    const char* extension;
};
void PrintTo(const CodecCase& c, std::ostream* out) { *out << c.name; }

// These wrappers give the builders the two-argument shape CodecCase stores, as a function pointer
// carries no default arguments.
Bytes png_of(std::uint32_t w, std::uint32_t h) { return test::make_png(w, h); }
Bytes jpeg_of(std::uint32_t w, std::uint32_t h) { return test::make_jpeg(w, h); }
Bytes webp_of(std::uint32_t w, std::uint32_t h) { return test::make_webp(w, h); }
Bytes lossless_webp_of(std::uint32_t w, std::uint32_t h) {
    return test::make_webp(w, h, test::Pattern::Gradient, true);
}
Bytes animated_webp_of(std::uint32_t w, std::uint32_t h) { return test::make_animated_webp(w, h); }

class EveryCodec : public ::testing::TestWithParam<CodecCase> {};

// Unequal sides expose swapped width and height. The gate gets no file name, so the extension can
// only come from the bytes.
TEST_P(EveryCodec, AnswersExtensionFromContentAndWidthThenHeight) {
    const auto result = validate_and_inspect_image_bytes(GetParam().make(40, 17));
    ASSERT_TRUE(result) << result.error().message();
    EXPECT_EQ(*result, (ImageInspection{GetParam().extension, 40, 17}));
}

TEST_P(EveryCodec, SixteenBySixteenIsTheSmallestAccepted) {
    const auto result = validate_and_inspect_image_bytes(GetParam().make(16, 16));
    ASSERT_TRUE(result) << result.error().message();
    EXPECT_EQ(*result, (ImageInspection{GetParam().extension, 16, 16}));
}

// Each side is tested alone: 15x200 has 3000 pixels, far more than 16x16, so a check on area would
// wrongly let it through.
TEST_P(EveryCodec, NarrowOrLowImagesAreTooSmall) {
    EXPECT_EQ(refusal(GetParam().make(15, 200)), kTooSmall);
    EXPECT_EQ(refusal(GetParam().make(200, 15)), kTooSmall);
    EXPECT_EQ(refusal(GetParam().make(1, 1)), kTooSmall);
}

// Keeps 60 percent of the bytes, 600 of 1000 for example. At 64x64 the image is large enough, so
// only the missing data can be the reason.
TEST_P(EveryCodec, TruncatedFileFailsInDecoding) {
    const Bytes whole = GetParam().make(64, 64);
    const Bytes cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(whole.size() * 6 / 10));
    EXPECT_TRUE(is_decode_failure(refusal(cut)));
}

INSTANTIATE_TEST_SUITE_P(Codecs, EveryCodec,
                         ::testing::Values(CodecCase{"Png", png_of, "png"}, CodecCase{"Jpeg", jpeg_of, "jpg"},
                                           CodecCase{"WebpLossy", webp_of, "webp"},
                                           CodecCase{"WebpLossless", lossless_webp_of, "webp"},
                                           CodecCase{"WebpAnimated", animated_webp_of, "webp"}),
                         test::case_name);

// Sixteen characters just meet the minimum length, so the text reaches the signature check.
TEST(ImageGateErrors, AreValidationErrorsOnTheWire) {
    const auto result = validate_and_inspect_image_bytes(bytes_of("0123456789abcdef"));
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().wire_code(), "VALIDATION_ERROR");
    EXPECT_EQ(result.error().message(), kUnknownFormat);
}

}  // namespace
}  // namespace lumacrest
