/*
 * Wraps OpenSSL's block coder with checks of its own, so that decoding is strict about alphabet,
 * padding and length.
 */
#include "updater/base64.h"

#include <openssl/evp.h>

namespace lumacrest {

namespace {

constexpr std::string_view kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int sextet(char c) {
    const std::size_t at = kAlphabet.find(c);
    return at == std::string_view::npos ? -1 : static_cast<int>(at);
}

}  // namespace

std::optional<std::vector<std::uint8_t>> decode_base64(std::string_view text) {
    // The upper limit also keeps the size within the int that OpenSSL takes.
    if (text.size() % 4 != 0 || text.size() > (1u << 30)) return std::nullopt;
    std::size_t padding = 0;
    while (padding < 2 && padding < text.size() && text[text.size() - 1 - padding] == '=') ++padding;
    const std::string_view body = text.substr(0, text.size() - padding);
    // OpenSSL would skip white space at the ends; here it is refused, as is a "=" before the
    // padding.
    for (const char c : body)
        if (sextet(c) < 0) return std::nullopt;
    // The bits that padding leaves over in the last symbol must be zero.
    if (padding > 0) {
        // "QQ==" passes, as Q is 16 and its low four bits are zero; "QR==" is refused, as R is 17.
        const int last = sextet(body.back());
        if ((padding == 1 && (last & 0x03) != 0) || (padding == 2 && (last & 0x0f) != 0)) return std::nullopt;
    }

    std::vector<std::uint8_t> out(text.size() / 4 * 3);
    if (text.empty()) return out;
    // EVP_DecodeBlock counts the padded bytes as decoded ones; they are cut off after it.
    const int decoded =
        EVP_DecodeBlock(out.data(), reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
    if (decoded < 0 || static_cast<std::size_t>(decoded) != out.size()) return std::nullopt;
    // For "QQ==" the buffer of 3 loses 2 and leaves one byte.
    out.resize(out.size() - padding);
    return out;
}

std::string encode_base64(std::span<const std::uint8_t> bytes) {
    // One byte needs 4 characters plus the NUL that OpenSSL writes, so 5; the resize drops the
    // NUL.
    std::string out((bytes.size() + 2) / 3 * 4 + 1, '\0');
    const int written =
        EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), bytes.data(), static_cast<int>(bytes.size()));
    out.resize(static_cast<std::size_t>(written));
    return out;
}

std::string encode_base64(std::string_view bytes) {
    return encode_base64(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

}  // namespace lumacrest
