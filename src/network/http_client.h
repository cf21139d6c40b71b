#pragma once

#include "error/result.h"
#include "network/curl_handles.h"
#include "network/http_exchange.h"
#include "network/kie_hosts.h"
#include "network/network_settings.h"
#include "network/proxy_policy.h"

#include <chrono>
#include <cstdint>
#include <string_view>

namespace lumacrest {

inline constexpr std::chrono::seconds kConnectTimeout{12};

// The HTTP client of every service call: built for one call from the user's proxy settings and
// dropped after it. It follows redirects itself, checking each target with the outbound-address
// rule before anything reaches it. Not shared between threads; build one per call instead.
class KieHttpClient {
public:
    KieHttpClient(KieHttpClient&&) = default;
    KieHttpClient& operator=(KieHttpClient&&) = default;

    // Sends the request and follows up to three redirects (301, 302 and 303 turn a POST into a
    // GET without body; 307 and 308 send it again). The total time-out covers the whole call,
    // redirects and body included.
    HttpOutcome send(const HttpRequest& request, const BodyPolicy& policy = {});

    std::chrono::milliseconds total_timeout() const { return m_total_timeout; }
    std::chrono::milliseconds connect_timeout() const { return m_connect_timeout; }
    const KieHosts& hosts() const { return m_config.hosts; }

private:
    friend Result<KieHttpClient> build_kie_http_client(const NetworkSettings&, std::uint32_t, const KieNetworkConfig&);
    KieHttpClient(CurlEasy handle, ProxyPolicy proxy, KieNetworkConfig config, std::chrono::milliseconds total,
                  std::chrono::milliseconds connect);

    CurlEasy m_handle;
    ProxyPolicy m_proxy;
    KieNetworkConfig m_config;
    std::chrono::milliseconds m_total_timeout;
    std::chrono::milliseconds m_connect_timeout;
};

inline constexpr std::string_view kClientBuildFailurePrefix = "初始化网络客户端失败：";

// A fresh libcurl handle, libcurl's process-wide set-up done first; Network
// "初始化网络客户端失败：{}" when either fails.
Result<CurlEasy> open_curl_handle();

// A client with the fixed user agent, the 12 s connect time-out and the given total time-out
// (both divided by the config's time scale), and the proxy of the settings. A manual proxy that
// is blank or unusable is the proxy policy's Validation error; a libcurl that cannot set up is
// Network "初始化网络客户端失败：{}".
Result<KieHttpClient> build_kie_http_client(const NetworkSettings& settings, std::uint32_t total_seconds,
                                            const KieNetworkConfig& config = {});

}  // namespace lumacrest
