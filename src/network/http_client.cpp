/*
 * Builds a client around one libcurl handle, one proxy policy and two time-outs, then sends a
 * request through it hop by hop. After the request and its URL pass their checks, send settles the
 * route and deadline and loops: each turn runs one transfer and either returns its outcome or
 * gives the Location to follow_redirect, whose answer sets the next URL, method and body. The hops
 * share the handle, so one send must end before another starts.
 */
#include "network/http_client.h"

#include "network/http_transfer.h"
#include "network/mime_type.h"
#include "network/parsed_url.h"
#include "network/redirect_policy.h"

#include <algorithm>
#include <vector>

namespace lumacrest {

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

bool holds_control_character(std::string_view text) {
    return std::any_of(text.begin(), text.end(), [](char c) {
        // Where char is signed, a UTF-8 byte such as 0xE5 would be -27 and count as below 0x20
        // without this cast.
        const auto byte = static_cast<unsigned char>(c);
        return byte < 0x20 || byte == 0x7f;
    });
}

std::unexpected<HttpFailure> invalid_request(std::string text) {
    return std::unexpected(HttpFailure{HttpFailureKind::InvalidRequest, std::move(text)});
}

// What cannot go out is refused before a connection is made.
std::expected<void, HttpFailure> check_sendable(const HttpRequest& request) {
    // A line break in the token would start a header of its own.
    if (request.bearer_token && holds_control_character(*request.bearer_token))
        return invalid_request("bearer token holds a control character");
    if (const auto* content = std::get_if<ContentBody>(&request.body)) {
        if (auto checked = check_mime_type(content->content_type); !checked) return invalid_request(checked.error());
    } else if (const auto* form = std::get_if<MultipartForm>(&request.body)) {
        for (const auto& part : form->parts) {
            const auto* file = std::get_if<FormFile>(&part);
            // Text parts carry no MIME type, so there is nothing to check.
            if (!file) continue;
            if (auto checked = check_mime_type(file->mime_type); !checked) return invalid_request(checked.error());
        }
    }
    return {};
}

HttpFailure redirect_refused(std::string reason) { return {HttpFailureKind::Transport, std::move(reason)}; }

}  // namespace

KieHttpClient::KieHttpClient(CurlEasy handle, ProxyPolicy proxy, KieNetworkConfig config, milliseconds total,
                             milliseconds connect)
    : m_handle(std::move(handle)),
      m_proxy(std::move(proxy)),
      m_config(std::move(config)),
      m_total_timeout(total),
      m_connect_timeout(connect) {}

HttpOutcome KieHttpClient::send(const HttpRequest& request, const BodyPolicy& policy) {
    if (auto sendable = check_sendable(request); !sendable) return std::unexpected(std::move(sendable).error());
    auto url = parse_absolute_url(request.url);
    if (!url) return invalid_request(std::move(url).error());

    // The proxy is settled once for the call; redirects keep it.
    const ProxyRoute route = m_proxy.route_for(url->text);
    const auto deadline = Clock::now() + m_total_timeout;
    const HttpBody no_body;
    // Counts the URLs requested so far, the first included: it is 1 when the first redirect is
    // judged and 3 at the third.
    std::size_t visited = 1;
    HttpMethod method = request.method;
    bool keeps_body = true;
    while (true) {
        // Rounding up turns 0.4 ms left into 1 ms. Rounded down it would be 0 and end the call
        // early; libcurl itself reads a time-out of 0 as no limit.
        const auto left = std::chrono::ceil<milliseconds>(deadline - Clock::now());
        if (left <= milliseconds{0})
            return std::unexpected(
                HttpFailure{HttpFailureKind::TimedOut, curl_easy_strerror(CURLE_OPERATION_TIMEDOUT)});
        // Decided anew for each hop from the current URL, so a redirect to another host goes out
        // without the token.
        const bool bearer = request.bearer_token && may_carry_bearer(*url, m_config.hosts);
        // The hop refers to url and to one of the two bodies without copying, so url may be
        // replaced only after the transfer has ended.
        const TransferRequest hop{
            .url = *url,
            .method = method,
            .body = keeps_body ? request.body : no_body,
            .bearer_token = bearer ? &*request.bearer_token : nullptr,
        };
        const TransferSettings settings{
            .connect_timeout = m_connect_timeout,
            .total_timeout = left,
            .transport = m_config.transport,
            .proxy = route,
        };
        auto reply = perform_transfer(m_handle.get(), hop, settings, policy);
        if (!reply) return std::unexpected(std::move(reply).error());
        if (!reply->redirect_location) return HttpReply{reply->status, std::move(reply->body)};

        auto step = follow_redirect(visited, *url, method, reply->status, *reply->redirect_location, m_config.hosts);
        if (!step) return std::unexpected(redirect_refused(std::move(step).error()));
        ++visited;
        url = std::move(step->url);
        method = step->method;
        // Once dropped, the body stays dropped: after a 303, a later 307 repeats the request
        // without it.
        keeps_body = keeps_body && step->keeps_body;
    }
}

Result<CurlEasy> open_curl_handle() {
    if (const CURLcode init = ensure_curl_initialised(); init != CURLE_OK)
        return fail(StudioError::network(std::string(kClientBuildFailurePrefix) + curl_easy_strerror(init)));
    CurlEasy handle(curl_easy_init());
    // curl_easy_init reports failure as null without a code, so CURLE_FAILED_INIT supplies the
    // text.
    if (!handle)
        return fail(
            StudioError::network(std::string(kClientBuildFailurePrefix) + curl_easy_strerror(CURLE_FAILED_INIT)));
    return handle;
}

Result<KieHttpClient> build_kie_http_client(const NetworkSettings& settings, std::uint32_t total_seconds,
                                            const KieNetworkConfig& config) {
    // The proxy is checked first, so a bad proxy setting is reported before libcurl is touched.
    auto proxy = TRY(apply_proxy_mode(settings));
    CurlEasy handle = TRY(open_curl_handle());
    const TransportOverrides& transport = config.transport;
    return KieHttpClient(std::move(handle), std::move(proxy), config,
                         transport.scaled(std::chrono::seconds{total_seconds}), transport.scaled(kConnectTimeout));
}

}  // namespace lumacrest
