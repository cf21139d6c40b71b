/*
 * Wraps libcurl's URL parser and copies its result into a plain struct. Parsing and resolving
 * share one path: a fresh handle is made, the text is set on it and the parts are read back.
 * Resolving sets the base on the handle first, so libcurl merges the second text into it.
 */
#include "network/parsed_url.h"

#include "network/curl_handles.h"

#include <charconv>

namespace lumacrest {

namespace {

constexpr unsigned kParseFlags = CURLU_NON_SUPPORT_SCHEME;

std::unexpected<std::string> url_failure(CURLUcode code) {
    return std::unexpected(std::string(curl_url_strerror(code)));
}

std::optional<std::string> url_part(CURLU* url, CURLUPart part) {
    char* raw = nullptr;
    // Flags of 0 keep percent-encoding as it is and add no default port. An absent part comes back
    // as an error code and becomes an empty optional.
    if (curl_url_get(url, part, &raw, 0) != CURLUE_OK || !raw) return std::nullopt;
    CurlText owned(raw);
    return std::string(raw);
}

std::expected<ParsedUrl, std::string> read_parts(CURLU* url) {
    ParsedUrl parsed;
    parsed.scheme = url_part(url, CURLUPART_SCHEME).value_or("");
    parsed.user = url_part(url, CURLUPART_USER).value_or("");
    parsed.password = url_part(url, CURLUPART_PASSWORD);
    parsed.host = url_part(url, CURLUPART_HOST).value_or("");
    if (const auto port = url_part(url, CURLUPART_PORT)) {
        std::uint16_t number = 0;
        const auto [end, ec] = std::from_chars(port->data(), port->data() + port->size(), number);
        // The whole text must be consumed, and from_chars reports a number above 65535 as out of
        // range.
        if (ec != std::errc() || end != port->data() + port->size()) return url_failure(CURLUE_BAD_PORT_NUMBER);
        parsed.port = number;
    }
    parsed.text = url_part(url, CURLUPART_URL).value_or("");
    return parsed;
}

std::expected<ParsedUrl, std::string> set_and_read(CURLU* url, std::string_view text) {
    // A NUL byte would cut the text short where the parser reads it.
    if (text.find('\0') != std::string_view::npos) return url_failure(CURLUE_MALFORMED_INPUT);
    // curl_url_set needs a NUL-terminated string, which a view does not promise.
    const std::string owned(text);
    if (const CURLUcode rc = curl_url_set(url, CURLUPART_URL, owned.c_str(), kParseFlags); rc != CURLUE_OK)
        return url_failure(rc);
    return read_parts(url);
}

}  // namespace

std::expected<ParsedUrl, std::string> parse_absolute_url(std::string_view text) {
    CurlUrl url(curl_url());
    if (!url) return url_failure(CURLUE_OUT_OF_MEMORY);
    return set_and_read(url.get(), text);
}

std::expected<ParsedUrl, std::string> resolve_url_reference(const ParsedUrl& base, std::string_view reference) {
    CurlUrl url(curl_url());
    if (!url) return url_failure(CURLUE_OUT_OF_MEMORY);
    if (const CURLUcode rc = curl_url_set(url.get(), CURLUPART_URL, base.text.c_str(), kParseFlags); rc != CURLUE_OK)
        return url_failure(rc);
    return set_and_read(url.get(), reference);
}

std::string percent_encoded(std::string_view value) {
    // libcurl ignores the handle here; a value of any length and content is accepted.
    char* escaped = curl_easy_escape(nullptr, value.data(), static_cast<int>(value.size()));
    if (!escaped) return {};
    std::string out(escaped);
    curl_free(escaped);
    return out;
}

}  // namespace lumacrest
