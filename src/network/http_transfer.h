#pragma once

#include "network/curl_handles.h"
#include "network/http_exchange.h"
#include "network/kie_hosts.h"
#include "network/parsed_url.h"
#include "network/proxy_policy.h"

#include <curl/curl.h>

#include <chrono>
#include <optional>
#include <string>

namespace lumacrest {

// One request of a call, without following anything.
struct TransferRequest {
    const ParsedUrl& url;
    HttpMethod method;
    const HttpBody& body;             // std::monostate when a redirect dropped it
    const std::string* bearer_token;  // null when none goes to this host
};

// The settings every request of one client shares.
struct TransferSettings {
    std::chrono::milliseconds connect_timeout;
    std::chrono::milliseconds total_timeout;  // what is left of the call's total
    const TransportOverrides& transport;
    const ProxyRoute& proxy;
};

struct TransferReply {
    std::uint16_t status = 0;
    Bytes body;
    // Set for a followed redirect status with a Location header; its body is not read.
    std::optional<std::string> redirect_location;
};

inline constexpr std::string_view kUserAgent = "Lumacrest-Desktop/0.1.2";

// The options every request of the studio starts from: no signals, the user agent, redirects not
// followed, the connect and total time-outs, the proxy route, and the transport overrides (the
// connect-to entries go into `connect_to`, which must live until the transfer ends; a CA file is
// then the only trust). A caller may change what it needs afterwards.
void set_transfer_options(CURL* handle, const TransferSettings& settings, CurlSlist& connect_to);

// Sends one request on the handle (reset first, so nothing of an earlier request stays) and reads
// its reply under the body policy. Redirect replies end the transfer once their headers are in.
std::expected<TransferReply, HttpFailure> perform_transfer(CURL* handle, const TransferRequest& request,
                                                           const TransferSettings& settings, const BodyPolicy& policy);

}  // namespace lumacrest
