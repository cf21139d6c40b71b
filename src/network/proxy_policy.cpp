/*
 * Turns the proxy settings into options on a libcurl handle in three steps. The settings are
 * checked once and become a policy, the policy picks a route for each URL, and the route is then
 * written to the handle. Manual addresses and the system resolver's answers go through the same
 * address parser, so both meet the same schemes and default ports.
 */
#include "network/proxy_policy.h"

#include "network/parsed_url.h"
#include "util/text.h"

#include <gio/gio.h>

#include <array>
#include <memory>

namespace lumacrest {

namespace {

struct ProxyScheme {
    std::string_view name;
    std::uint16_t default_port;
};

// libcurl's default proxy port is 1080 whatever the scheme, so every port is set explicitly.
constexpr std::array kProxySchemes{
    ProxyScheme{"http", 80},      ProxyScheme{"https", 443},   ProxyScheme{"socks4", 1080},
    ProxyScheme{"socks4a", 1080}, ProxyScheme{"socks5", 1080}, ProxyScheme{"socks5h", 1080},
};

const ProxyScheme* find_proxy_scheme(std::string_view name) {
    // The match is exact, which relies on the parser giving the scheme in lower case.
    for (const auto& scheme : kProxySchemes)
        if (scheme.name == name) return &scheme;
    return nullptr;
}

struct GStrvFree {
    void operator()(gchar** list) const { g_strfreev(list); }
};

ProxyRoute ask_system_resolver(std::string_view url) {
    // GLib keeps ownership of the default resolver, so it is not released here.
    GProxyResolver* resolver = g_proxy_resolver_get_default();
    if (!resolver) return EnvironmentProxy{};
    GError* error = nullptr;
    const std::string target(url);
    std::unique_ptr<gchar*, GStrvFree> answers(g_proxy_resolver_lookup(resolver, target.c_str(), nullptr, &error));
    // The lookup's error is freed and not reported; the request goes ahead under the environment
    // variables.
    if (!answers) {
        g_clear_error(&error);
        return EnvironmentProxy{};
    }
    // The answers come in order of preference; the first one libcurl can use wins.
    for (gchar** answer = answers.get(); *answer; ++answer) {
        const std::string_view proxy(*answer);
        if (proxy == "direct://") return EnvironmentProxy{};
        if (auto endpoint = parse_proxy_address(proxy)) return std::move(*endpoint);
    }
    return EnvironmentProxy{};
}

StudioError unusable_address(std::string_view trimmed, std::string_view detail) {
    return StudioError::validation("代理地址格式无效（" + mask_proxy_password(trimmed) + "）：" + std::string(detail));
}

}  // namespace

std::string ProxyEndpoint::curl_address() const {
    std::string address = scheme + "://";
    // The parts are still percent-encoded and must not be encoded again: a password `a%40b` goes
    // back as it came.
    if (!user.empty() || !password.empty()) address += user + ":" + password + "@";
    return address + host + ":" + std::to_string(port);
}

std::expected<ProxyEndpoint, std::string> parse_proxy_address(std::string_view text) {
    auto parsed = parse_absolute_url(text);
    if (!parsed) return std::unexpected(std::move(parsed).error());
    const ProxyScheme* scheme = find_proxy_scheme(parsed->scheme);
    if (!scheme) return std::unexpected(std::string(curl_easy_strerror(CURLE_UNSUPPORTED_PROTOCOL)));
    if (parsed->host.empty()) return std::unexpected(std::string(curl_url_strerror(CURLUE_NO_HOST)));
    return ProxyEndpoint{
        .scheme = parsed->scheme,
        .host = parsed->host,
        .port = parsed->port.value_or(scheme->default_port),
        .user = parsed->user,
        .password = parsed->password.value_or(""),
    };
}

std::string mask_proxy_password(std::string_view address) {
    const std::size_t separator = address.find("://");
    const std::size_t start = separator == std::string_view::npos ? 0 : separator + 3;
    // The last '@' ends the user information: a password may itself hold '@', '/' or ':'.
    const std::size_t at = address.rfind('@');
    if (at == std::string_view::npos || at < start) return std::string(address);
    const std::size_t colon = address.find(':', start);
    // Nothing is masked when the first colon lies past the `@`, where it belongs to the host part,
    // or when the password is empty.
    if (colon == std::string_view::npos || colon >= at || colon + 1 == at) return std::string(address);
    return std::string(address.substr(0, colon + 1)) + "***" + std::string(address.substr(at));
}

Result<ProxyPolicy> apply_proxy_mode(const NetworkSettings& settings) {
    // The manual address is read in manual mode only, so a bad one left in the settings does not
    // fail the other two.
    switch (settings.proxy_mode) {
    case ProxyMode::System: return ProxyPolicy::system();
    case ProxyMode::Direct: return ProxyPolicy::direct();
    case ProxyMode::Manual: break;
    }
    const std::string_view trimmed = trim_unicode_whitespace(settings.manual_proxy_url);
    if (trimmed.empty()) return fail(StudioError::validation(std::string(kBlankManualProxyMessage)));
    // "127.0.0.1:7890" and "proxy.lan" have no scheme; such an address is an HTTP proxy.
    const std::string address =
        trimmed.find("://") == std::string_view::npos ? "http://" + std::string(trimmed) : std::string(trimmed);
    auto endpoint = parse_proxy_address(address);
    if (!endpoint) return fail(unusable_address(trimmed, endpoint.error()));
    return ProxyPolicy::manual(std::move(*endpoint));
}

ProxyRoute ProxyPolicy::route_for(std::string_view url) const {
    switch (m_mode) {
    case ProxyMode::Direct: return NoProxy{};
    case ProxyMode::Manual: return m_manual;
    case ProxyMode::System: break;
    }
    return ask_system_resolver(url);
}

// The environment route matches neither branch and leaves the handle as it is, so options from an
// earlier route would stay in force on a handle used again.
void set_proxy_options(CURL* handle, const ProxyRoute& route) {
    if (std::holds_alternative<NoProxy>(route)) {
        // An empty proxy switches every proxy off, the environment's included.
        curl_easy_setopt(handle, CURLOPT_PROXY, "");
    } else if (const auto* endpoint = std::get_if<ProxyEndpoint>(&route)) {
        // libcurl copies the string during the call, so a temporary is enough.
        curl_easy_setopt(handle, CURLOPT_PROXY, endpoint->curl_address().c_str());
        // Otherwise no_proxy from the environment would still send some hosts around the proxy.
        curl_easy_setopt(handle, CURLOPT_NOPROXY, "");
    }
}

}  // namespace lumacrest
