/*
 * Works out the request that follows a redirect, without sending anything. The limit is tested
 * first, then the location is resolved, and the result must pass the outbound rule. The step
 * function takes any status, so the caller has to test for a followed one beforehand.
 */
#include "network/redirect_policy.h"

#include "network/outbound_rule.h"
#include "util/text.h"

namespace lumacrest {

bool is_followed_redirect_status(std::uint16_t status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

std::expected<RedirectStep, std::string> follow_redirect(std::size_t visited, const ParsedUrl& current,
                                                         HttpMethod method, std::uint16_t status,
                                                         std::string_view location, const KieHosts& hosts) {
    if (visited >= kMaxVisitedAddresses) return std::unexpected(std::string(kTooManyRedirectsMessage));
    auto target = resolve_url_reference(current, location);
    if (!target) return std::unexpected(std::move(target).error());
    if (auto allowed = validate_kie_outbound_url(*target, hosts); !allowed)
        return std::unexpected(allowed.error().to_string());
    const bool resend = status == 307 || status == 308;
    return RedirectStep{
        .url = std::move(*target),
        .method = resend ? method : HttpMethod::Get,
        .keeps_body = resend,
    };
}

bool may_carry_bearer(const ParsedUrl& url, const KieHosts& hosts) {
    // The parsed host keeps its case as written, so it is lower-cased before the exact comparison;
    // the allowed suffixes play no part here.
    const std::string host = ascii_lowercase(url.host);
    return host == hosts.api_host || host == hosts.upload_host;
}

}  // namespace lumacrest
