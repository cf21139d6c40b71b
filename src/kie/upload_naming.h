#pragma once

// How a local image is named and typed when it is uploaded, and the key its temporary address is
// cached under. All three depend on the file's content only, never on its local name.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace lumacrest {

// The lower-case hex SHA-256 of "kie-upload-v2:" + SHA-256(trimmed key) + ":" + SHA-256(bytes):
// another key or another content never meets an old entry, and the key itself is never stored.
std::string compute_upload_cache_key(std::string_view api_key, std::span<const std::uint8_t> bytes);

// "lc_" + the first 16 hex digits of the content's SHA-256 + "." + the extension the image gate found.
std::string upload_file_name(std::span<const std::uint8_t> bytes, std::string_view extension);

// "image/jpeg" for "jpg", "image/webp" for "webp", "image/png" for anything else.
std::string_view upload_mime_type(std::string_view extension);

}  // namespace lumacrest
