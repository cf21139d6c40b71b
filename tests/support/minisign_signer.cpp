/*
 * Creates throwaway Ed25519 keys and writes public keys and signatures in minisign's text format.
 * Signing reduces the content to a digest when prehashing is chosen, signs it, and then signs that
 * signature together with the trusted comment. The setting functions wrap a complete key or
 * signature file in a further layer of base64.
 */
#include "support/minisign_signer.h"

#include "updater/base64.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <array>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <vector>

namespace lumacrest::test {

namespace {

using Bytes = std::vector<std::uint8_t>;

// Being an ordinary function, it evaluates its argument in every build, so OpenSSL calls can be
// made inside the condition.
void check(bool ok, const char* what) {
    if (!ok) throw std::runtime_error(std::string("minisign signer: ") + what);
}

std::array<std::uint8_t, 64> ed25519_sign(EVP_PKEY* key, std::span<const std::uint8_t> message) {
    // The smart pointer frees the context when a later check throws.
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    check(ctx != nullptr, "allocation failed");
    // The digest argument stays null because Ed25519 does its own hashing and OpenSSL accepts no
    // separate digest for it.
    check(EVP_DigestSignInit(ctx.get(), nullptr, nullptr, nullptr, key) == 1, "sign init failed");
    std::array<std::uint8_t, 64> signature{};
    std::size_t length = signature.size();
    static constexpr std::uint8_t kNothing = 0;
    // An empty span may hold a null pointer, so a real address is passed with length 0.
    const std::uint8_t* data = message.empty() ? &kNothing : message.data();
    check(EVP_DigestSign(ctx.get(), signature.data(), &length, data, message.size()) == 1 && length == 64,
          "signing failed");
    return signature;
}

std::array<std::uint8_t, 64> blake2b512(std::span<const std::uint8_t> bytes) {
    std::array<std::uint8_t, 64> digest{};
    unsigned int length = 0;
    check(
        EVP_Digest(bytes.data(), bytes.size(), digest.data(), &length, EVP_blake2b512(), nullptr) == 1 && length == 64,
        "BLAKE2b failed");
    return digest;
}

// The string_view parameter leaves out a literal's terminating null, so "Ed" adds exactly two
// bytes.
void append(Bytes& out, std::string_view text) { out.insert(out.end(), text.begin(), text.end()); }

template <std::size_t N>
void append(Bytes& out, const std::array<std::uint8_t, N>& bytes) {
    out.insert(out.end(), bytes.begin(), bytes.end());
}

}  // namespace

// A given id replaces only the random id; the key pair is new each time, so two signers with the
// same id still have different keys.
MinisignSigner::MinisignSigner(std::optional<MinisignKeyId> key_id) {
    m_key = EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519");
    check(m_key != nullptr, "key generation failed");
    if (key_id)
        m_key_id = *key_id;
    else
        check(RAND_bytes(m_key_id.data(), static_cast<int>(m_key_id.size())) == 1, "no random key id");
}

MinisignSigner::~MinisignSigner() { EVP_PKEY_free(m_key); }

// The line encodes the tag, key id and raw key: 2 + 8 + 32 = 42 bytes, or 56 base64 characters.
// The tag is "Ed" whichever algorithm the signatures use.
std::string MinisignSigner::public_key_line() const {
    std::array<std::uint8_t, 32> raw{};
    std::size_t length = raw.size();
    check(EVP_PKEY_get_raw_public_key(m_key, raw.data(), &length) == 1 && length == 32, "no public key");
    Bytes line;
    append(line, "Ed");
    append(line, m_key_id);
    append(line, raw);
    return encode_base64(line);
}

std::string MinisignSigner::public_key_file() const {
    return "untrusted comment: minisign public key " + minisign_key_id_hex(m_key_id) + "\n" + public_key_line() + "\n";
}

// The key line is already base64 inside the file, so the key itself ends up encoded twice.
std::string MinisignSigner::public_key_setting() const { return encode_base64(public_key_file()); }

std::string MinisignSigner::sign_bytes(std::span<const std::uint8_t> bytes, const SignOptions& options) const {
    const bool prehashed = options.algorithm == MinisignAlgorithm::Prehashed;
    // Prehashed mode signs the 64-byte BLAKE2b digest, the other mode the content itself; the tag
    // below must match so that a verifier repeats the same step.
    const auto signature = prehashed ? ed25519_sign(m_key, blake2b512(bytes)) : ed25519_sign(m_key, bytes);

    Bytes line;
    append(line, prehashed ? "ED" : "Ed");
    // An id from the options changes only what is written here; the signature still comes from
    // m_key.
    append(line, options.key_id.value_or(m_key_id));
    append(line, signature);

    Bytes global_message;
    // The second signature covers the raw 64 signature bytes followed by the comment text, without
    // the "trusted comment: " label or the newline. Changing either part afterwards makes it
    // invalid.
    append(global_message, signature);
    append(global_message, options.trusted_comment);
    const auto global = ed25519_sign(m_key, global_message);

    return "untrusted comment: signature from lumacrest test key\n" + encode_base64(line) +
           "\ntrusted comment: " + options.trusted_comment + "\n" + encode_base64(global) + "\n";
}

std::string MinisignSigner::sign_bytes(std::string_view bytes, const SignOptions& options) const {
    return sign_bytes(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()), options);
}

std::string MinisignSigner::sign_file(const std::filesystem::path& path, const SignOptions& options) const {
    std::ifstream in(path, std::ios::binary);
    check(in.good(), "cannot open the file to sign");
    const Bytes contents((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return sign_bytes(contents, options);
}

std::string signature_setting(std::string_view signature_file) { return encode_base64(signature_file); }

MinisignKeyId key_id_from_number(std::uint64_t number) {
    // The lowest byte comes first: 0x0102 gives 0x02, 0x01 and then zeros.
    MinisignKeyId id{};
    for (std::size_t i = 0; i < id.size(); ++i) id[i] = static_cast<std::uint8_t>(number >> (8 * i));
    return id;
}

}  // namespace lumacrest::test
