/*
 * Times one GET through a client built for this probe and turns the outcome into a result with a
 * text for the user. A failed send becomes a result with reachable false, while a failed build
 * returns early as an error.
 */
#include "network/connectivity_probe.h"

#include "network/http_client.h"

#include <chrono>

namespace lumacrest {

namespace {

std::string reachable_detail(std::uint64_t latency_ms) {
    return "Kie.ai 官方接口连通正常（耗时 " + std::to_string(latency_ms) + " ms）";
}

std::string unreachable_detail(std::string_view host, std::string_view client_text) {
    return "无法连接 " + std::string(host) + "：" + std::string(client_text) +
           "（如在国内网络受阻，请开启系统代理或指定本地代理端口）";
}

}  // namespace

Result<ConnectivityProbeResult> probe_kie_connectivity(const NetworkSettings& settings,
                                                       const KieNetworkConfig& config) {
    auto client = TRY(build_kie_http_client(settings, kProbeTimeoutSeconds, config));
    HttpRequest request;
    request.url = "https://" + config.hosts.api_host + std::string(kProbePath);
    BodyPolicy status_only;
    // Refusing the body for every status ends the transfer at the headers, so the latency holds no
    // body download.
    status_only.read_body = [](std::uint16_t) { return false; };

    // The clock starts after the client is built, so set-up is not counted, but redirects are.
    // Whole milliseconds are kept: 1.9 ms reports 1.
    const auto started = std::chrono::steady_clock::now();
    const auto outcome = client.send(request, status_only);
    const auto elapsed =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
    const auto latency_ms = static_cast<std::uint64_t>(elapsed.count());

    if (!outcome) {
        return ConnectivityProbeResult{
            .reachable = false,
            .latency_ms = latency_ms,
            .status_code = std::nullopt,
            .detail = unreachable_detail(config.hosts.api_host, outcome.error().text),
        };
    }
    return ConnectivityProbeResult{
        .reachable = true,
        .latency_ms = latency_ms,
        .status_code = outcome->status,
        .detail = reachable_detail(latency_ms),
    };
}

}  // namespace lumacrest
