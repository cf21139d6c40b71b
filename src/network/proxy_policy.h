#pragma once

#include "error/result.h"
#include "network/network_settings.h"

#include <curl/curl.h>

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <variant>

namespace lumacrest {

inline constexpr std::string_view kBlankManualProxyMessage = "手动代理地址不能为空（示例：http://127.0.0.1:7890）";

// One proxy as libcurl takes it: a scheme it speaks and an explicit port.
struct ProxyEndpoint {
    std::string scheme;  // http, https, socks4, socks4a, socks5 or socks5h
    std::string host;    // IPv6 literals keep their brackets
    std::uint16_t port = 0;
    // As written in the address (percent-encoded); libcurl decodes them.
    std::string user;
    std::string password;
    bool operator==(const ProxyEndpoint&) const = default;

    // The address libcurl is given, credentials included; never shown.
    std::string curl_address() const;
};

// How one request leaves: as libcurl's own reading of the proxy environment variables decides,
// with no proxy at all, or through one proxy.
struct EnvironmentProxy {
    bool operator==(const EnvironmentProxy&) const = default;
};
struct NoProxy {
    bool operator==(const NoProxy&) const = default;
};
using ProxyRoute = std::variant<EnvironmentProxy, NoProxy, ProxyEndpoint>;

// The proxy mode of a client, settled when the client is built. Manual addresses are read and
// checked here, so a bad one fails the build; the system configuration is asked per request
// address, because it may answer differently per host.
class ProxyPolicy {
public:
    static ProxyPolicy system() { return ProxyPolicy(ProxyMode::System, {}); }
    static ProxyPolicy direct() { return ProxyPolicy(ProxyMode::Direct, {}); }
    static ProxyPolicy manual(ProxyEndpoint endpoint) { return ProxyPolicy(ProxyMode::Manual, std::move(endpoint)); }

    ProxyMode mode() const { return m_mode; }
    // The route to an absolute URL: for the system mode GIO's proxy resolver is asked, and its
    // "direct://" (or a failure) leaves the choice to libcurl's proxy environment variables.
    ProxyRoute route_for(std::string_view url) const;

private:
    ProxyPolicy(ProxyMode mode, ProxyEndpoint manual) : m_mode(mode), m_manual(std::move(manual)) {}

    ProxyMode m_mode;
    ProxyEndpoint m_manual;
};

// The proxy settings as a client's policy. Manual mode: the address is trimmed, read with
// "http://" in front when it has no scheme, and given the port of its scheme when it has none
// (1080 for SOCKS); a blank or unusable address is a Validation error whose text never shows a
// password.
Result<ProxyPolicy> apply_proxy_mode(const NetworkSettings& settings);

// Reads a proxy address; a failure is the parser's (or libcurl's) text.
std::expected<ProxyEndpoint, std::string> parse_proxy_address(std::string_view text);

// The address with the password of any user information replaced by "***". Works on text that
// does not parse, too, so a refusal can quote what the user typed.
std::string mask_proxy_password(std::string_view address);

// Sets the handle's proxy options for the route. Every route but the environment one sets
// CURLOPT_PROXY, so libcurl never reads https_proxy or no_proxy behind the user's choice.
void set_proxy_options(CURL* handle, const ProxyRoute& route);

}  // namespace lumacrest
