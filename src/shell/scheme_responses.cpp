/*
 * Turns bytes, a bare status or an open stream into a WebKit response and finishes the scheme
 * request with it. The status form makes a text body and goes on through the bytes form; the bytes
 * and stream forms end in one shared helper that sets status, type and headers. The caller's
 * stream stays the caller's to release.
 */
#include "shell/scheme_responses.h"

#include <libsoup/soup.h>

#include <string>

namespace lumacrest {

namespace {

// Drops only the response it made; the stream is borrowed, and null headers mean that none are
// set.
void finish(WebKitURISchemeRequest* request, GInputStream* stream, gint64 size, int status,
            std::string_view content_type, SoupMessageHeaders* headers) {
    WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, size);
    webkit_uri_scheme_response_set_status(response, static_cast<guint>(status), nullptr);
    // A string view need not end in a null character, which the C call relies on, so the type is
    // copied first.
    const std::string type(content_type);
    webkit_uri_scheme_response_set_content_type(response, type.c_str());
    // The response takes the headers over.
    if (headers) webkit_uri_scheme_response_set_http_headers(response, headers);
    webkit_uri_scheme_request_finish_with_response(request, response);
    g_object_unref(response);
}

void free_bytes(gpointer bytes) { delete static_cast<Bytes*>(bytes); }

}  // namespace

void finish_with_bytes(WebKitURISchemeRequest* request, int status, std::string_view content_type, Bytes bytes,
                       std::optional<std::string_view> content_security_policy) {
    // WebKit may read the body after this function has returned, so the bytes move to the heap.
    // The GBytes points into them without a copy and calls free_bytes once its last reference
    // goes.
    auto* owned = new Bytes(std::move(bytes));
    GBytes* body = g_bytes_new_with_free_func(owned->data(), owned->size(), free_bytes, owned);
    GInputStream* stream = g_memory_input_stream_new_from_bytes(body);
    // Read while our reference is still held; after the release below, only the stream keeps the
    // body alive.
    const auto size = static_cast<gint64>(g_bytes_get_size(body));
    g_bytes_unref(body);
    SoupMessageHeaders* headers = nullptr;
    if (content_security_policy) {
        headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
        const std::string policy(*content_security_policy);
        soup_message_headers_append(headers, "Content-Security-Policy", policy.c_str());
    }
    finish(request, stream, size, status, content_type, headers);
    g_object_unref(stream);
}

void finish_with_status(WebKitURISchemeRequest* request, int status) {
    const std::string_view reason = soup_status_get_phrase(static_cast<guint>(status));
    finish_with_bytes(request, status, "text/plain; charset=utf-8", Bytes(reason.begin(), reason.end()));
}

void finish_with_stream(WebKitURISchemeRequest* request, GInputStream* stream, std::uintmax_t size,
                        std::string_view content_type) {
    finish(request, stream, static_cast<gint64>(size), 200, content_type, nullptr);
}

}  // namespace lumacrest
