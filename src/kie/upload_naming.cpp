/*
 * Derives a cache key, a file name and a MIME type for an upload purely from the arguments. The
 * key and the name both hash the content, so equal bytes with one extension share a name.
 */
#include "kie/upload_naming.h"

#include "kie/content_digest.h"
#include "util/text.h"

namespace lumacrest {

namespace {
constexpr std::string_view kCacheKeyPrefix = "kie-upload-v2:";
constexpr std::size_t kFileNameDigestDigits = 16;
}  // namespace

std::string compute_upload_cache_key(std::string_view api_key, std::span<const std::uint8_t> bytes) {
    const Sha256Digest key_digest = sha256(trim_unicode_whitespace(api_key));
    const Sha256Digest content_digest = sha256(bytes);
    // The digests go in as raw bytes of fixed length, so the hashed message has 14 + 32 + 1 + 32 =
    // 79 bytes.
    std::string message(kCacheKeyPrefix);
    message.append(key_digest.begin(), key_digest.end());
    message.push_back(':');
    message.append(content_digest.begin(), content_digest.end());
    return lower_hex(sha256(message));
}

std::string upload_file_name(std::span<const std::uint8_t> bytes, std::string_view extension) {
    const std::string digits = lower_hex(sha256(bytes)).substr(0, kFileNameDigestDigits);
    return "lc_" + digits + "." + std::string(extension);
}

std::string_view upload_mime_type(std::string_view extension) {
    if (extension == "jpg") return "image/jpeg";
    if (extension == "webp") return "image/webp";
    return "image/png";
}

}  // namespace lumacrest
