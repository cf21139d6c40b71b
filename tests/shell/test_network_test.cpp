/*
 * Checks how the network settings of an end-to-end test are read from a JSON text. A known
 * configuration is written out by network_text, serialised and parsed again, so the good case is a
 * round trip. The refusal cases start from that same good text, spoil one thing and compare the
 * whole error message, which begins with LUMACREST_TEST_NETWORK and, where a field is at fault,
 * names it.
 */
#include "shell/test_network.h"

#include "support/fake_https_service.h"
#include "util/json.h"

#include <gtest/gtest.h>

namespace lumacrest {
namespace {

// The text an end-to-end test sets for a service on this port.
Json network_text(const KieNetworkConfig& config) {
    // ca_file is optional and is dereferenced here, so the configuration passed in must have one.
    // Its time_scale is not written out.
    return Json{
        {"apiHost", config.hosts.api_host},
        {"uploadHost", config.hosts.upload_host},
        {"allowedSuffixes", config.hosts.allowed_suffixes},
        {"connectTo", config.transport.connect_to},
        {"caFile", config.transport.ca_file->string()},
    };
}

const KieNetworkConfig kLocalService = test::test_network_config(44321, "/tmp/test-ca.pem");

TEST(TestNetworkTest, ReadsTheLocalServicesHostsAndTransport) {
    const auto config = parse_test_network(json_dump(network_text(kLocalService)));
    ASSERT_TRUE(config.has_value()) << config.error();
    EXPECT_EQ(config->hosts, test::test_kie_hosts());
    EXPECT_EQ(config->transport.connect_to, kLocalService.transport.connect_to);
    EXPECT_EQ(config->transport.ca_file, std::filesystem::path("/tmp/test-ca.pem"));
    // The text has no field for the time scale, so 1 is what parsing must leave in place.
    EXPECT_EQ(config->transport.time_scale, 1u);
}

TEST(TestNetworkTest, RefusesATextThatDoesNotFitNamingTheFirstFault) {
    struct Case {
        const char* name;
        std::function<void(Json&)> change;
        const char* refusal;
    };
    const Case cases[] = {
        {"no caFile", [](Json& j) { j.erase("caFile"); }, "LUMACREST_TEST_NETWORK: missing field `caFile`"},
        {"host not a text", [](Json& j) { j["apiHost"] = 5; },
         "LUMACREST_TEST_NETWORK: `apiHost`: invalid type: integer `5`, expected a string"},
        {"two suffixes",
         [](Json& j) {
             // Still a list of texts, but one short of three: the length is refused, and the
             // message gives both numbers.
             j["allowedSuffixes"] = {".a.test", ".b.test"};
         },
         "LUMACREST_TEST_NETWORK: `allowedSuffixes`: invalid length 2, expected 3"},
        {"suffix without its dot",
         [](Json& j) {
             j["allowedSuffixes"] = {".a.test", "b.test", ".c.test"};
         },
         "LUMACREST_TEST_NETWORK: `allowedSuffixes`: invalid value: string \"b.test\", expected a suffix beginning "
         "with a dot"},
        {"connectTo not a list", [](Json& j) { j["connectTo"] = "api.kie.test:443:127.0.0.1:1"; },
         "LUMACREST_TEST_NETWORK: `connectTo`: invalid type: string \"api.kie.test:443:127.0.0.1:1\", expected a "
         "sequence"},
        {"not an object", [](Json& j) { j = Json::array(); },
         "LUMACREST_TEST_NETWORK: invalid type: sequence, expected a map"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh text for each case: the changes work in place and must not add up.
        auto text = network_text(kLocalService);
        c.change(text);
        const auto config = parse_test_network(json_dump(text));
        ASSERT_FALSE(config.has_value());
        EXPECT_EQ(config.error(), c.refusal);
    }
    EXPECT_FALSE(parse_test_network("{not json").has_value());
}

}  // namespace
}  // namespace lumacrest
