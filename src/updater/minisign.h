#pragma once

// Update packages are signed in minisign's format with Ed25519.
//
// The public key setting is the Base64 text of a whole minisign public-key file: an
// "untrusted comment: ..." line, then the Base64 of "Ed" | key id (8 bytes) | Ed25519 key (32).
// A signature is the Base64 text of a whole .minisig file: an untrusted comment line; the Base64
// of the algorithm ("ED" signs the BLAKE2b-512 of the file, "Ed" the file itself) | key id |
// signature (64); "trusted comment: TEXT"; the Base64 of a global signature over the signature
// (64) followed by TEXT, which vouches for the trusted comment.

#include "error/result.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

namespace lumacrest {

// As minisign writes it: the little-endian bytes of a 64-bit number.
using MinisignKeyId = std::array<std::uint8_t, 8>;

enum class MinisignAlgorithm {
    Prehashed,  // "ED": signs the BLAKE2b-512 digest of the file
    Legacy,     // "Ed": signs the file's own bytes
};

struct MinisignPublicKey {
    MinisignKeyId key_id{};
    std::array<std::uint8_t, 32> key{};

    bool operator==(const MinisignPublicKey&) const = default;
};

struct MinisignSignature {
    MinisignAlgorithm algorithm = MinisignAlgorithm::Prehashed;
    MinisignKeyId key_id{};
    std::array<std::uint8_t, 64> signature{};
    std::string trusted_comment;
    std::array<std::uint8_t, 64> global_signature{};

    bool operator==(const MinisignSignature&) const = default;
};

// The key id as minisign shows it in its comments: sixteen upper-case hex digits of the number.
std::string minisign_key_id_hex(const MinisignKeyId& id);

// The public-key setting (Base64 of the key file text; surrounding white space is ignored).
Result<MinisignPublicKey> parse_minisign_public_key(std::string_view setting);
// The text of a minisign public-key file.
Result<MinisignPublicKey> parse_minisign_public_key_file(std::string_view file_text);

// A signature as a release feed carries it (Base64 of the .minisig file text).
Result<MinisignSignature> parse_minisign_signature(std::string_view base64_text);
// The text of a .minisig file.
Result<MinisignSignature> parse_minisign_signature_file(std::string_view file_text);

// Checks a signature of the file at path: the key id, the signature of the contents, then the
// global signature over the trusted comment. A prehashed signature streams the file through
// BLAKE2b-512; a legacy one holds the file in memory. A file larger than max_bytes is refused
// before it is read. Answers the trusted comment of a signature that holds. Failures of the
// signature are Validation; a file that cannot be read is Storage.
Result<std::string> verify_minisign_file(const std::filesystem::path& path, const MinisignSignature& signature,
                                         const MinisignPublicKey& key, std::uint64_t max_bytes);

// The same for bytes already in memory.
Result<std::string> verify_minisign_bytes(std::span<const std::uint8_t> bytes, const MinisignSignature& signature,
                                          const MinisignPublicKey& key);

// The display texts of the failures, for callers and tests that tell them apart.
inline constexpr std::string_view kSignatureMismatchMessage = "更新包签名校验失败";
inline constexpr std::string_view kTrustedCommentMismatchMessage = "更新包签名的可信注释校验失败";
inline constexpr std::string_view kSignatureFormatMessage = "更新包签名格式无效";
inline constexpr std::string_view kSignatureAlgorithmMessage = "更新包签名算法不受支持";
inline constexpr std::string_view kPublicKeyFormatMessage = "更新公钥格式无效";
inline constexpr std::string_view kPackageTooLargeMessage = "更新包超过大小上限";

}  // namespace lumacrest
