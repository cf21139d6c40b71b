#pragma once

#include "updater/minisign.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

typedef struct evp_pkey_st EVP_PKEY;

namespace lumacrest::test {

struct SignOptions {
    MinisignAlgorithm algorithm = MinisignAlgorithm::Prehashed;
    // The key id written into the signature; the signer's own unless given.
    std::optional<MinisignKeyId> key_id = std::nullopt;
    std::string trusted_comment = "timestamp:1700000000\tfile:package.tar.gz\thashed";
};

// An Ed25519 key pair made for this run with OpenSSL, and signatures in minisign's format made
// with it, as a release is signed. Nothing is kept between runs.
class MinisignSigner {
public:
    // A random key id unless one is given.
    explicit MinisignSigner(std::optional<MinisignKeyId> key_id = std::nullopt);
    ~MinisignSigner();
    MinisignSigner(const MinisignSigner&) = delete;
    MinisignSigner& operator=(const MinisignSigner&) = delete;

    const MinisignKeyId& key_id() const { return m_key_id; }
    // The public-key file as minisign writes it, its key line alone (minisign -P), and the
    // 152-character setting: the Base64 of the whole file.
    std::string public_key_file() const;
    std::string public_key_line() const;
    std::string public_key_setting() const;

    // The .minisig file text of the bytes or of the file's contents.
    std::string sign_bytes(std::span<const std::uint8_t> bytes, const SignOptions& options = {}) const;
    std::string sign_bytes(std::string_view bytes, const SignOptions& options = {}) const;
    std::string sign_file(const std::filesystem::path& path, const SignOptions& options = {}) const;

private:
    MinisignKeyId m_key_id{};
    EVP_PKEY* m_key = nullptr;
};

// The form a release feed carries a signature in: the Base64 of the whole .minisig text.
std::string signature_setting(std::string_view signature_file);

// A key id from a 64-bit number, in minisign's little-endian byte order.
MinisignKeyId key_id_from_number(std::uint64_t number);

}  // namespace lumacrest::test
