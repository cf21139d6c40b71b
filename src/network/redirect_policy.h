#pragma once

#include "network/http_exchange.h"
#include "network/kie_hosts.h"
#include "network/parsed_url.h"

#include <cstddef>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

namespace lumacrest {

inline constexpr std::string_view kTooManyRedirectsMessage = "重定向次数过多";
// A redirect is refused once this many addresses have been visited, the first one included, so
// at most three are followed.
inline constexpr std::size_t kMaxVisitedAddresses = 4;

// Statuses whose Location is followed; other 3xx replies are answers of their own.
bool is_followed_redirect_status(std::uint16_t status);

// The next request after a redirect.
struct RedirectStep {
    ParsedUrl url;
    HttpMethod method;
    // 307 and 308 send the request again as it was; 301, 302 and 303 after a POST become a GET
    // without a body.
    bool keeps_body;
};

// Decides one redirect: the target is resolved against the current address and must pass the
// outbound-address rule before any request reaches it. A refusal is its reason: the too-many
// text, the parser's text, or the rule's error as the user sees it.
std::expected<RedirectStep, std::string> follow_redirect(std::size_t visited, const ParsedUrl& current,
                                                         HttpMethod method, std::uint16_t status,
                                                         std::string_view location, const KieHosts& hosts);

// The API key goes only to the service's API and upload hosts; every other host, a result host
// reached by a redirect included, gets the request without it.
bool may_carry_bearer(const ParsedUrl& url, const KieHosts& hosts);

}  // namespace lumacrest
