/*
 * Builds the production host set from the header's constants and scales time-outs.
 */
#include "network/kie_hosts.h"

#include <algorithm>

namespace lumacrest {

KieHosts production_kie_hosts() {
    return {
        .api_host = std::string(kKieApiHost),
        .upload_host = std::string(kKieUploadHost),
        .allowed_suffixes = {std::string(kKieServiceSuffix), std::string(kKieUploadSuffix),
                             std::string(kKieResultSuffix)},
    };
}

std::chrono::milliseconds TransportOverrides::scaled(std::chrono::milliseconds limit) const {
    // A scale of 0 counts as 1, which avoids a division by zero; 500 ms at scale 1000 truncates to
    // 0 and is raised to 1 ms.
    return std::max(std::chrono::milliseconds{1}, limit / std::max<std::uint32_t>(time_scale, 1));
}

}  // namespace lumacrest
