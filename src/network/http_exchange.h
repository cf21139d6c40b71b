#pragma once

#include "util/files.h"

#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace lumacrest {

enum class HttpMethod { Get, Post };

// A body sent as it is, under its content type.
struct ContentBody {
    std::string content_type;
    Bytes bytes;
};

struct FormText {
    std::string name;
    std::string value;
};

struct FormFile {
    std::string name;
    std::string file_name;
    std::string mime_type;  // checked with check_mime_type before anything is sent
    Bytes bytes;
};

// A multipart/form-data body; the parts go out in this order.
struct MultipartForm {
    std::vector<std::variant<FormText, FormFile>> parts;
};

using HttpBody = std::variant<std::monostate, ContentBody, MultipartForm>;

struct HttpRequest {
    HttpMethod method = HttpMethod::Get;
    std::string url;
    // Sent as "Authorization: Bearer ..." only while the request is on the API or upload host;
    // the caller trims it. One holding a control character is refused before anything is sent.
    std::optional<std::string> bearer_token;
    HttpBody body;
};

// What the caller keeps of the final reply (redirects are followed first).
struct BodyPolicy {
    // Asked with the status once the reply's headers are in, before any body byte is kept;
    // false keeps no body and ends the transfer there. Unset reads every body.
    std::function<bool(std::uint16_t status)> read_body;
    // A body above this many bytes ends the call with BodyTooLarge; exactly this many pass. The
    // count is checked before each piece is kept, whatever Content-Length said.
    std::optional<std::size_t> byte_cap;
};

struct HttpReply {
    std::uint16_t status = 0;
    Bytes body;
};

enum class HttpFailureKind {
    InvalidRequest,  // refused before sending: a URL, token, content type or MIME type that cannot go out
    TimedOut,        // the total or connect time-out ended the call before a reply's status arrived
    Transport,       // no reply: name resolution, connection, proxy, TLS, or a refused redirect
    BodyTooLarge,    // the body went past the policy's byte cap
    StreamBroken,    // the reply's status had arrived, then its body failed (a time-out included)
};

struct HttpFailure {
    HttpFailureKind kind;
    // libcurl's text of the failure, the parser's text, or the redirect refusal's reason; never a
    // secret.
    std::string text;
};

using HttpOutcome = std::expected<HttpReply, HttpFailure>;

}  // namespace lumacrest
