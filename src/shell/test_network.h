#pragma once

// Test builds of the studio may reach a local stand-in of the generation service: the variable
// LUMACREST_TEST_NETWORK holds its hosts and how to connect to them, as one JSON text
// {"apiHost", "uploadHost", "allowedSuffixes": [three], "connectTo": [libcurl entries], "caFile"}.
// Release builds never read it.

#include "network/kie_hosts.h"

#include <expected>
#include <string>
#include <string_view>

namespace lumacrest {

inline constexpr const char* kTestNetworkVariable = "LUMACREST_TEST_NETWORK";

// Every key is required; a refusal names the first that does not fit.
std::expected<KieNetworkConfig, std::string> parse_test_network(std::string_view text);

}  // namespace lumacrest
