/*
 * Computes SHA-256 digests through OpenSSL's one-shot call and renders bytes as hex. Both sha256
 * overloads pass pointer and size to one helper, so a text and a byte span with the same content
 * give the same digest.
 */
#include "kie/content_digest.h"

#include <openssl/evp.h>

#include <new>

namespace lumacrest {

namespace {

Sha256Digest digest_of(const void* data, std::size_t size) {
    Sha256Digest out{};
    unsigned int length = 0;
    // The one-shot digest fails only when OpenSSL cannot allocate its context.
    if (EVP_Digest(data, size, out.data(), &length, EVP_sha256(), nullptr) != 1 || length != out.size())
        throw std::bad_alloc();
    return out;
}

}  // namespace

Sha256Digest sha256(std::span<const std::uint8_t> bytes) { return digest_of(bytes.data(), bytes.size()); }

Sha256Digest sha256(std::string_view text) { return digest_of(text.data(), text.size()); }

std::string lower_hex(std::span<const std::uint8_t> bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    // The high half goes first: 0xa7 becomes "a7", and leading zeros are kept.
    for (const std::uint8_t byte : bytes) {
        out.push_back(kDigits[byte >> 4]);
        out.push_back(kDigits[byte & 0x0f]);
    }
    return out;
}

}  // namespace lumacrest
