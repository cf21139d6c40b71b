#pragma once

// Standard Base64 (RFC 4648, with "=" padding), as minisign writes its keys and signatures.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace lumacrest {

// Decodes canonical Base64 only: a length that is a multiple of four, padding only at the end and
// unused bits zero, so every text decodes to one byte string and any change to the text changes
// it or is refused. Nothing else is accepted, white space included.
std::optional<std::vector<std::uint8_t>> decode_base64(std::string_view text);

std::string encode_base64(std::span<const std::uint8_t> bytes);
std::string encode_base64(std::string_view bytes);

}  // namespace lumacrest
