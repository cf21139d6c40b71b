/*
 * Names the codec of a byte sequence by walking a fixed table of signatures until one matches.
 * Only the leading bytes are compared, so a match does not show that the rest can be decoded; the
 * image gate runs a decoder for that. The table also lists formats the gate refuses, so they can
 * be told apart from unknown data.
 */
#include "delivery/image_signature.h"

#include <array>
#include <string_view>

namespace lumacrest {

namespace {

using namespace std::string_view_literals;

// Leading bytes: `head`, then `gap` bytes of any value, then `tail`.
struct Signature {
    // Built from sv literals, whose length counts embedded zero bytes; taken as a C string, a
    // signature starting with \x00 would have length 0.
    std::string_view head;
    std::size_t gap;
    std::string_view tail;
    ImageCodec codec;
};

// Tried in this order; the first match decides.
constexpr std::array kSignatures{
    Signature{"\x89PNG\r\n\x1A\n"sv, 0, ""sv, ImageCodec::Png},
    Signature{"\xFF\xD8\xFF"sv, 0, ""sv, ImageCodec::Jpeg},
    Signature{"GIF89a"sv, 0, ""sv, ImageCodec::Gif},
    Signature{"GIF87a"sv, 0, ""sv, ImageCodec::Gif},
    Signature{"RIFF"sv, 4, "WEBP"sv, ImageCodec::WebP},
    Signature{"MM\x00\x2A"sv, 0, ""sv, ImageCodec::Tiff},
    Signature{"II\x2A\x00"sv, 0, ""sv, ImageCodec::Tiff},
    Signature{"DDS "sv, 0, ""sv, ImageCodec::Dds},
    Signature{"BM"sv, 0, ""sv, ImageCodec::Bmp},
    Signature{"\x00\x00\x01\x00"sv, 0, ""sv, ImageCodec::Ico},
    Signature{"#?RADIANCE"sv, 0, ""sv, ImageCodec::RadianceHdr},
    Signature{"\x00\x00"sv, 2, "ftypavif"sv, ImageCodec::Avif},
    Signature{"\x76\x2F\x31\x01"sv, 0, ""sv, ImageCodec::OpenExr},
    Signature{"qoif"sv, 0, ""sv, ImageCodec::Qoi},
    Signature{"P1"sv, 0, ""sv, ImageCodec::Pnm},
    Signature{"P2"sv, 0, ""sv, ImageCodec::Pnm},
    Signature{"P3"sv, 0, ""sv, ImageCodec::Pnm},
    Signature{"P4"sv, 0, ""sv, ImageCodec::Pnm},
    Signature{"P5"sv, 0, ""sv, ImageCodec::Pnm},
    Signature{"P6"sv, 0, ""sv, ImageCodec::Pnm},
    Signature{"P7"sv, 0, ""sv, ImageCodec::Pnm},
    Signature{"farbfeld"sv, 0, ""sv, ImageCodec::Farbfeld},
};

// The caller must have checked that offset plus the expected length lies within the bytes. The
// cast keeps values such as 0x89 from turning negative where char is signed.
bool bytes_equal(std::span<const std::uint8_t> bytes, std::size_t offset, std::string_view expected) {
    for (std::size_t i = 0; i < expected.size(); ++i)
        if (bytes[offset + i] != static_cast<unsigned char>(expected[i])) return false;
    return true;
}

bool matches(const Signature& sig, std::span<const std::uint8_t> bytes) {
    // For WebP, 4 head bytes and a gap of 4 put the tail at offset 8, so at least 12 bytes are
    // needed.
    const std::size_t tail_at = sig.head.size() + sig.gap;
    // Must come before the comparisons, which index without a bounds check.
    if (bytes.size() < tail_at + sig.tail.size()) return false;
    return bytes_equal(bytes, 0, sig.head) && bytes_equal(bytes, tail_at, sig.tail);
}

}  // namespace

std::optional<ImageCodec> recognise_image_codec(std::span<const std::uint8_t> bytes) {
    for (const Signature& sig : kSignatures)
        if (matches(sig, bytes)) return sig.codec;
    return std::nullopt;
}

}  // namespace lumacrest
