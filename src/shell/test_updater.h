#pragma once

// Test builds of the studio may take their updates from a local release feed: the variable
// LUMACREST_TEST_UPDATER holds the feed, the key its packages are signed with and how to connect,
// as one JSON text {"feedUrl", "publicKey", "connectTo": [libcurl entries], "caFile"}.
// Release builds never read it.

#include "network/kie_hosts.h"

#include <expected>
#include <string>
#include <string_view>

namespace lumacrest {

inline constexpr const char* kTestUpdaterVariable = "LUMACREST_TEST_UPDATER";

struct TestUpdater {
    std::string feed_url;
    std::string public_key;
    TransportOverrides transport;
};

// Every key is required; a refusal names the first that does not fit.
std::expected<TestUpdater, std::string> parse_test_updater(std::string_view text);

}  // namespace lumacrest
