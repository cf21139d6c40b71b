#pragma once

#include "network/kie_hosts.h"

#include <string>
#include <vector>

namespace lumacrest::test {

struct BareGetOptions {
    std::vector<std::string> headers;
    long connect_timeout_ms = 0;  // libcurl's own when 0
    long timeout_ms = 30000;
};

// One GET as plainly as libcurl does it, with a client's TLS and routing settings: the fake
// service reached through connect-to, its test CA the only one trusted, no proxy. The baseline the
// benchmarks set the studio's clients beside. True when it completed with a body.
bool bare_curl_get(const std::string& url, const TransportOverrides& transport, const BareGetOptions& options = {});

}  // namespace lumacrest::test
