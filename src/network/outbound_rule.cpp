/*
 * Decides whether a parsed URL may be requested, as a chain of refusals that goes from scheme and
 * credentials through the port to the host. The host is lower-cased once and the later tests work
 * on that copy. Address and local-name tests run ahead of the host list, so such a host gets their
 * message and not the list's.
 */
#include "network/outbound_rule.h"

#include "util/text.h"

#include <arpa/inet.h>
#include <netinet/in.h>

namespace lumacrest {

namespace {

constexpr std::string_view kRulePrefix = "出站安全白名单拦截：";

StudioError refusal(std::string_view detail) {
    return StudioError::network(std::string(kRulePrefix) + std::string(detail));
}

bool is_local_name(std::string_view host) { return host == "localhost" || host.ends_with(".local"); }

// A fully qualified name may end with a dot; it names the same host.
std::string_view without_trailing_dot(std::string_view host) {
    if (host.ends_with('.')) host.remove_suffix(1);
    return host;
}

bool is_allowed_host(std::string_view host, const KieHosts& hosts) {
    if (host == hosts.api_host || host == hosts.upload_host) return true;
    // An empty suffix has to be skipped: every string ends with it, so it would admit any host.
    for (const auto& suffix : hosts.allowed_suffixes)
        if (!suffix.empty() && host.ends_with(suffix)) return true;
    return false;
}

}  // namespace

bool is_ip_literal_host(std::string_view host) {
    if (host.starts_with('[')) return true;
    const std::string text(without_trailing_dot(host));
    in6_addr v6{};
    in_addr v4{};
    // inet_aton takes forms that inet_pton refuses, such as `127.1` for 127.0.0.1.
    return inet_pton(AF_INET6, text.c_str(), &v6) == 1 || inet_pton(AF_INET, text.c_str(), &v4) == 1 ||
           inet_aton(text.c_str(), &v4) != 0;
}

Result<void> validate_kie_outbound_url(const ParsedUrl& url, const KieHosts& hosts) {
    if (url.scheme != "https") return fail(refusal("仅允许 HTTPS 协议（收到 " + url.scheme + "）"));
    // The password is tested for presence, not content, so an empty one is refused too.
    if (!url.user.empty() || url.password) return fail(refusal("URL 不允许携带凭据信息"));
    if (url.port && *url.port != 443) return fail(refusal("不允许非标准端口 " + std::to_string(*url.port)));
    if (url.host.empty()) return fail(StudioError::network("URL 缺少主机名"));
    const std::string host = ascii_lowercase(url.host);
    if (is_ip_literal_host(host) || is_local_name(without_trailing_dot(host)))
        return fail(refusal("禁止访问 IP 或本地地址 " + host));
    if (!is_allowed_host(host, hosts)) return fail(refusal("域名 " + host + " 不在 Kie.ai 官方白名单内"));
    return {};
}

}  // namespace lumacrest
