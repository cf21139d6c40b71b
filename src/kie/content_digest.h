#pragma once

// SHA-256 of a byte string, and the lower-case hex form of a digest.

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace lumacrest {

using Sha256Digest = std::array<std::uint8_t, 32>;

Sha256Digest sha256(std::span<const std::uint8_t> bytes);
Sha256Digest sha256(std::string_view text);
std::string lower_hex(std::span<const std::uint8_t> bytes);

}  // namespace lumacrest
