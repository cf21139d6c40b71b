#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace lumacrest {

// An absolute URL as libcurl reads it: the same parser decides what a request connects to, so a
// check made on these parts holds for the request that follows.
struct ParsedUrl {
    std::string scheme;  // lower case
    std::string user;    // empty when none
    // Present whenever the URL has a password separator, even with nothing after it.
    std::optional<std::string> password;
    // As written (not lower-cased); IPv6 literals keep their brackets; numeric IPv4 forms such as
    // "2130706433" or "0x7f.1" come out as dotted quads.
    std::string host;
    // Only a port written in the URL; "https://h:443" has one, "https://h" has none.
    std::optional<std::uint16_t> port;
    // The whole URL in libcurl's normal form; this is the text a request is sent with.
    std::string text;
    bool operator==(const ParsedUrl&) const = default;
};

// Parses an absolute URL of any scheme; a failure is the parser's text.
std::expected<ParsedUrl, std::string> parse_absolute_url(std::string_view text);

// Resolves a reference (absolute, or relative as in a Location header) against a base URL.
std::expected<ParsedUrl, std::string> resolve_url_reference(const ParsedUrl& base, std::string_view reference);

// A query value with every byte but the unreserved characters percent-encoded, as libcurl does it.
std::string percent_encoded(std::string_view value);

}  // namespace lumacrest
