#pragma once

#include "error/result.h"
#include "network/kie_hosts.h"
#include "network/network_settings.h"
#include "util/record_fields.h"

#include <cstdint>
#include <optional>
#include <string>

namespace lumacrest {

// Whether the service's API host answered, with the proxy settings being edited.
struct ConnectivityProbeResult {
    bool reachable = false;
    std::uint64_t latency_ms = 0;
    // Null when no HTTP reply arrived.
    std::optional<std::uint16_t> status_code;
    std::string detail;
    bool operator==(const ConnectivityProbeResult&) const = default;
};

struct OptionalStatusCodec {
    static void write(JsonWriter& out, const std::optional<std::uint16_t>& status) {
        if (status)
            out.value(std::uint64_t{*status});
        else
            out.null();
    }
};

template <>
struct RecordFields<ConnectivityProbeResult> {
    static constexpr std::string_view name = "ConnectivityProbeResult";
    static constexpr std::tuple fields{
        field("reachable", &ConnectivityProbeResult::reachable),
        field("latencyMs", &ConnectivityProbeResult::latency_ms),
        field<OptionalStatusCodec>("statusCode", &ConnectivityProbeResult::status_code),
        field("detail", &ConnectivityProbeResult::detail),
    };
};

inline constexpr std::uint32_t kProbeTimeoutSeconds = 10;
inline constexpr std::string_view kProbePath = "/api/v1/chat/credit";

// Sends one GET without authorization to the credit endpoint of the API host and times it. Any
// HTTP reply, whatever its status, counts as reachable; its body is not read. Fails only when the
// client cannot be built (a blank or unusable manual proxy, for one).
Result<ConnectivityProbeResult> probe_kie_connectivity(const NetworkSettings& settings,
                                                       const KieNetworkConfig& config = {});

}  // namespace lumacrest
