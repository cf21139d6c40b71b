/*
 * Serves the page and its command calls over a custom URI scheme registered with WebKit. Requests
 * enter through one static callback, which turns away other web views and sends the path either to
 * the command branch or to the page files. A command's body is read in full before the command is
 * dispatched, and a responder finishes the request when the outcome arrives. A refused command is
 * answered with an envelope under status 200, while a wrong method, a missing file or another view
 * gets a bare HTTP status.
 */
#include "shell/app_scheme.h"

#include "app/command_dispatch.h"
#include "shell/glib_handles.h"
#include "shell/invoke_request.h"
#include "shell/page_assets.h"
#include "shell/scheme_responses.h"
#include "shell/shell_facilities.h"

#include <algorithm>
#include <memory>

namespace lumacrest {

namespace {

constexpr std::size_t kBodyReadChunk = 1 << 20;

// The length the page declared, when it did: it sizes the buffer once.
std::size_t declared_body_size(WebKitURISchemeRequest* request) {
    SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request);
    // Missing headers or no declared length give 0, which read_body takes as no hint.
    const goffset length = headers ? soup_message_headers_get_content_length(headers) : 0;
    return length > 0 ? static_cast<std::size_t>(length) : 0;
}

// At most `limit` bytes of the body; none when reading fails. One byte more than the declared
// length is asked for, so the end shows as a short read without growing the buffer.
std::optional<Bytes> read_body(GInputStream* stream, std::size_t limit, std::size_t declared) {
    Bytes bytes;
    // No stream means an empty body, not a failure.
    if (!stream) return bytes;
    // A declared 3,000,000 asks for 3,000,001 bytes, and a small or absent length for 1 MiB; the
    // limit caps both, so a huge declared length cannot size the buffer beyond it.
    bytes.resize(std::min(limit, std::max(declared + 1, kBodyReadChunk)));
    std::size_t filled = 0;
    while (filled < limit) {
        // Reached with a full buffer only when the body outgrew the first size; doubling keeps the
        // number of copies low.
        if (filled == bytes.size()) bytes.resize(std::min(limit, bytes.size() * 2));
        gsize got = 0;
        if (!g_input_stream_read_all(stream, bytes.data() + filled, bytes.size() - filled, &got, nullptr, nullptr))
            return std::nullopt;
        filled += got;
        // g_input_stream_read_all comes back short without an error only at the end of the stream.
        if (filled < bytes.size()) break;
    }
    bytes.resize(filled);
    return bytes;
}

void finish_with_envelope(WebKitURISchemeRequest* request, const CommandOutcome& outcome) {
    const auto text = envelope_text(outcome);
    finish_with_bytes(request, 200, "application/json", Bytes(text.begin(), text.end()));
}

std::optional<std::string> decoded_path(std::string_view encoded) {
    const std::string copy(encoded);
    // GLib gives null for a malformed escape and for `%00`, and the caller then answers 404.
    GCharPtr decoded(g_uri_unescape_string(copy.c_str(), nullptr));
    if (!decoded) return std::nullopt;
    return std::string(decoded.get());
}

}  // namespace

AppScheme::AppScheme(WebKitWebContext* context, ShellContext& shell, std::string content_security_policy)
    : m_shell(shell), m_content_security_policy(std::move(content_security_policy)) {
    // `this` is handed over with no destroy notifier, so the object must stay alive, at the same
    // address, for as long as the context can deliver requests.
    webkit_web_context_register_uri_scheme(context, kAppScheme, on_request, this, nullptr);
    // Secure, so the page is a secure context; CORS-enabled, so it may fetch and post to itself.
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
    webkit_security_manager_register_uri_scheme_as_secure(security, kAppScheme);
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, kAppScheme);
}

void AppScheme::on_request(WebKitURISchemeRequest* request, gpointer self) {
    auto* scheme = static_cast<AppScheme*>(self);
    // Views are compared by pointer, so the view has to be stored here before it loads the page,
    // or its requests get 403.
    if (webkit_uri_scheme_request_get_web_view(request) != scheme->m_web_view) {
        finish_with_status(request, 403);
        return;
    }
    const auto path = app_request_path(webkit_uri_scheme_request_get_uri(request));
    if (!path) {
        finish_with_status(request, 404);
        return;
    }
    if (is_invoke_path(*path)) {
        scheme->serve_invoke(request);
        return;
    }
    scheme->serve_page_file(request, *path);
}

void AppScheme::serve_page_file(WebKitURISchemeRequest* request, std::string_view encoded_path) {
    const auto path = decoded_path(encoded_path);
    auto asset = path ? load_page_asset(*path) : std::nullopt;
    if (!asset) {
        finish_with_status(request, 404);
        return;
    }
    // A prefix test, so a type with parameters such as `text/html; charset=utf-8` counts too; only
    // HTML is sent with the policy.
    const bool html = asset->content_type.starts_with("text/html");
    finish_with_bytes(request, 200, asset->content_type, std::move(asset->bytes),
                      html ? std::optional<std::string_view>(m_content_security_policy) : std::nullopt);
}

void AppScheme::serve_invoke(WebKitURISchemeRequest* request) {
    if (std::string_view(webkit_uri_scheme_request_get_http_method(request)) != "POST") {
        finish_with_status(request, 405);
        return;
    }
    // The command and its arguments come from the URL; the body is read separately below, once the
    // name has been accepted.
    auto parsed = parse_invoke_request(webkit_uri_scheme_request_get_uri(request));
    if (!parsed) {
        finish_with_envelope(request, refusal_outcome(parsed.error()));
        return;
    }
    // The shell's facilities answer over the message channel only.
    if (is_facility_name(parsed->command)) {
        finish_with_envelope(request, refusal_outcome("Command " + parsed->command + " not found"));
        return;
    }
    GObjectPtr<GInputStream> body_stream(webkit_uri_scheme_request_get_http_body(request));
    auto body = read_body(body_stream.get(), kInvokeBodyLimit, declared_body_size(request));
    if (!body) {
        finish_with_envelope(request,
                             refusal_outcome("Command " + parsed->command + ": the request body could not be read"));
        return;
    }

    // The outcome may arrive after this function has returned, so the callback holds a reference
    // of its own to the request; the last copy of the pointer drops it.
    auto pending = std::shared_ptr<WebKitURISchemeRequest>(WEBKIT_URI_SCHEME_REQUEST(g_object_ref(request)),
                                                           [](WebKitURISchemeRequest* held) { g_object_unref(held); });
    // The responder is given the name first, because the call below moves it out of `parsed`.
    CommandResponder responder(parsed->command, complete_on_main(m_shell.services(), [pending](CommandOutcome outcome) {
                                   finish_with_envelope(pending.get(), outcome);
                               }));
    dispatch_command(
        m_shell.command_context(),
        CommandCall{.name = std::move(parsed->command), .args = std::move(parsed->args), .body = std::move(*body)},
        std::move(responder));
}

}  // namespace lumacrest
