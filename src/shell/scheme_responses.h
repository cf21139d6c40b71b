#pragma once

// Answers of the studio's own schemes.

#include "util/files.h"

#include <webkit2/webkit2.h>

#include <optional>
#include <string_view>

namespace lumacrest {

// The bytes with their type, a status and, when given, a content-security policy header.
void finish_with_bytes(WebKitURISchemeRequest* request, int status, std::string_view content_type, Bytes bytes,
                       std::optional<std::string_view> content_security_policy = std::nullopt);

// A refusal: the status with its reason phrase as a short text body.
void finish_with_status(WebKitURISchemeRequest* request, int status);

// A file streamed from disk as it is read.
void finish_with_stream(WebKitURISchemeRequest* request, GInputStream* stream, std::uintmax_t size,
                        std::string_view content_type);

}  // namespace lumacrest
