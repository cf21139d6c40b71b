#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lumacrest {

// The service's own hosts: where requests go and which hosts the outbound-address rule admits.
struct KieHosts {
    std::string api_host;
    std::string upload_host;
    // Each begins with a dot; a host below one of them is admitted, the bare domain is not.
    std::array<std::string, 3> allowed_suffixes;
    bool operator==(const KieHosts&) const = default;
};

inline constexpr std::string_view kKieApiHost = "api.kie.ai";
inline constexpr std::string_view kKieUploadHost = "kieai.redpandaai.co";
inline constexpr std::string_view kKieServiceSuffix = ".kie.ai";
inline constexpr std::string_view kKieUploadSuffix = ".redpandaai.co";
inline constexpr std::string_view kKieResultSuffix = ".aiquickdraw.com";

KieHosts production_kie_hosts();

// Changes to how connections are made, for tests that reach a local service under the service's
// host names. Only ever passed by the code that builds a client; no setting or command reaches
// these. Test builds of the studio (LUMACREST_TEST_BUILD) may set them, with the hosts, from the
// variable LUMACREST_TEST_NETWORK; release builds never read it.
struct TransportOverrides {
    // libcurl connect-to entries, "HOST:PORT:CONNECT-TO-HOST:CONNECT-TO-PORT".
    std::vector<std::string> connect_to;
    // When set, the only certificate authority trusted; the system store is not consulted.
    std::optional<std::filesystem::path> ca_file;
    // Every time-out is divided by this, so a test runs a 90 s limit in 90 ms (scale 1000).
    std::uint32_t time_scale = 1;

    // The limit divided by the time scale; never zero, which libcurl reads as "no limit".
    std::chrono::milliseconds scaled(std::chrono::milliseconds limit) const;
};

// Everything a client needs besides the user's proxy settings. The default is production.
struct KieNetworkConfig {
    KieHosts hosts = production_kie_hosts();
    TransportOverrides transport;
};

}  // namespace lumacrest
