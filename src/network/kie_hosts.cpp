#include "network/kie_hosts.h"

namespace lumacrest {

KieHosts production_kie_hosts() {
    return {
        .api_host = std::string(kKieApiHost),
        .upload_host = std::string(kKieUploadHost),
        .allowed_suffixes = {std::string(kKieServiceSuffix), std::string(kKieUploadSuffix),
                             std::string(kKieResultSuffix)},
    };
}

}  // namespace lumacrest
