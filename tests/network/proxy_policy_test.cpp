#include "network/proxy_policy.h"

#include "network/http_client.h"
#include "support/assertions.h"
#include "support/case_names.h"
#include "support/connect_proxy.h"
#include "support/fake_https_service.h"
#include "support/scoped_environment.h"

#include <gtest/gtest.h>

namespace lumacrest {
namespace {

NetworkSettings manual(std::string address) { return {ProxyMode::Manual, std::move(address)}; }

// The endpoint of a manual address, or the policy's error.
Result<ProxyEndpoint> manual_endpoint(const std::string& address) {
    auto policy = TRY(apply_proxy_mode(manual(address)));
    const ProxyRoute route = policy.route_for("https://api.kie.ai/");
    return std::get<ProxyEndpoint>(route);
}

struct ManualCase {
    const char* name;
    const char* address;
    ProxyEndpoint endpoint;
};

const ManualCase kManualCases[] = {
    {"HostPortWithoutScheme", "127.0.0.1:7890", {"http", "127.0.0.1", 7890, "", ""}},
    {"LocalhostWithoutScheme", "localhost:8080", {"http", "localhost", 8080, "", ""}},
    {"NameWithoutSchemeOrPort", "proxy.lan", {"http", "proxy.lan", 80, "", ""}},
    {"BlanksAroundAreTrimmed", " \t http://proxy.lan:3128\u3000", {"http", "proxy.lan", 3128, "", ""}},
    {"HttpsDefaultPort", "https://proxy.lan", {"https", "proxy.lan", 443, "", ""}},
    {"Socks5DefaultPort", "socks5://127.0.0.1", {"socks5", "127.0.0.1", 1080, "", ""}},
    {"Socks5hDefaultPort", "socks5h://proxy.lan", {"socks5h", "proxy.lan", 1080, "", ""}},
    {"Socks4DefaultPort", "socks4://proxy.lan", {"socks4", "proxy.lan", 1080, "", ""}},
    {"Socks4aDefaultPort", "socks4a://proxy.lan", {"socks4a", "proxy.lan", 1080, "", ""}},
    {"Socks5ExplicitPort", "socks5://127.0.0.1:9050", {"socks5", "127.0.0.1", 9050, "", ""}},
    {"CredentialsKeptEncoded", "http://me:p%40ss@proxy.lan:8080", {"http", "proxy.lan", 8080, "me", "p%40ss"}},
    {"CredentialsWithoutScheme", "me:pw@10.0.0.2:3128", {"http", "10.0.0.2", 3128, "me", "pw"}},
    {"Ipv6WithoutScheme", "[::1]:8080", {"http", "[::1]", 8080, "", ""}},
};

class ManualProxyTest : public ::testing::TestWithParam<ManualCase> {};

TEST_P(ManualProxyTest, ReadsTheAddressWithAnExplicitPort) {
    const auto endpoint = manual_endpoint(GetParam().address);
    ASSERT_OK(endpoint);
    EXPECT_EQ(*endpoint, GetParam().endpoint);
}

INSTANTIATE_TEST_SUITE_P(Addresses, ManualProxyTest, ::testing::ValuesIn(kManualCases), test::case_name);

TEST(ManualProxyRefusalTest, BlankAndUnusableAddresses) {
    struct Case {
        const char* address;
        const char* message;
    };
    const Case cases[] = {
        {"", "手动代理地址不能为空（示例：http://127.0.0.1:7890）"},
        {" \t\u3000", "手动代理地址不能为空（示例：http://127.0.0.1:7890）"},
        {" ftp://proxy.lan:21 ", "代理地址格式无效（ftp://proxy.lan:21）：Unsupported protocol"},
        {"http://proxy.lan:99999",
         "代理地址格式无效（http://proxy.lan:99999）：Port number was not a decimal number between 0 and 65535"},
        {"http://", "代理地址格式无效（http://）：No host part in the URL"},
        {"pro xy:8080", "代理地址格式无效（pro xy:8080）：Bad hostname"},
        // The password never reaches the message.
        {"http://me:s3cret@pro xy:1", "代理地址格式无效（http://me:***@pro xy:1）：Bad hostname"},
        {"me:s3cret@proxy.lan:70000",
         "代理地址格式无效（me:***@proxy.lan:70000）：Port number was not a decimal number between 0 and 65535"},
    };
    for (const auto& c : cases) {
        const auto policy = apply_proxy_mode(manual(c.address));
        ASSERT_FALSE(policy) << c.address;
        EXPECT_EQ(policy.error(), StudioError::validation(c.message)) << c.address;
    }
}

TEST(ManualProxyRefusalTest, OnlyTheManualModeReadsTheAddress) {
    for (const auto mode : {ProxyMode::System, ProxyMode::Direct}) {
        const auto policy = apply_proxy_mode({mode, "  "});
        ASSERT_OK(policy);
        EXPECT_EQ(policy->mode(), mode);
    }
    EXPECT_EQ(std::get<NoProxy>(apply_proxy_mode({ProxyMode::Direct, ""})->route_for("https://api.kie.ai/")),
              NoProxy{});
}

TEST(ProxyPasswordMaskTest, MasksEveryFormOfUserInformation) {
    struct Case {
        const char* address;
        const char* masked;
    };
    const Case cases[] = {
        {"http://me:pw@proxy:1", "http://me:***@proxy:1"},
        {"me:pw@proxy:1", "me:***@proxy:1"},
        {"socks5://me:p@ss:w/rd@proxy", "socks5://me:***@proxy"},
        {"http://me@proxy:1", "http://me@proxy:1"},
        {"http://me:@proxy:1", "http://me:@proxy:1"},
        {"http://proxy:8080", "http://proxy:8080"},
        {"proxy:8080", "proxy:8080"},
    };
    for (const auto& c : cases) EXPECT_EQ(mask_proxy_password(c.address), c.masked) << c.address;
}

TEST(ProxyEndpointTest, CurlAddressCarriesCredentialsAndPort) {
    EXPECT_EQ((ProxyEndpoint{"socks5h", "[::1]", 1080, "", ""}).curl_address(), "socks5h://[::1]:1080");
    EXPECT_EQ((ProxyEndpoint{"http", "p", 80, "me", "p%40ss"}).curl_address(), "http://me:p%40ss@p:80");
}

// Requests through the modes, against the fake service and a CONNECT proxy in front of it. Each
// test clears the proxy variables and sets only its own; all are restored afterwards.
class ProxyRoutingTest : public ::testing::Test {
protected:
    ProxyRoutingTest() {
        for (const auto& name : test::proxy_environment_names()) m_environment.unset(name);
        m_service.on("GET", "/ping", test::FakeReply::json(200, R"({"ok":true})"));
    }

    HttpOutcome ping(const NetworkSettings& settings) {
        auto client = build_kie_http_client(settings, 5, m_service.network_config());
        if (!client) return std::unexpected(HttpFailure{HttpFailureKind::InvalidRequest, client.error().message()});
        HttpRequest request;
        request.url = "https://api.kie.test/ping";
        return client->send(request);
    }

    test::ScopedEnvironment m_environment;
    test::FakeHttpsService m_service;
    test::ConnectProxy m_proxy;
};

TEST_F(ProxyRoutingTest, ManualAddressesGoThroughTheProxy) {
    const std::string port = std::to_string(m_proxy.port());
    // The environment would send the request elsewhere; the manual address wins.
    m_environment.set("https_proxy", "http://127.0.0.1:1").set("no_proxy", "*");
    for (const std::string& address : {"127.0.0.1:" + port, "http://127.0.0.1:" + port, "  localhost:" + port + " "}) {
        const auto reply = ping(manual(address));
        ASSERT_TRUE(reply) << address << ": " << reply.error().text;
        EXPECT_EQ(reply->status, 200);
    }
    const auto connects = m_proxy.connects();
    ASSERT_EQ(connects.size(), 3u);
    // Connect-to rewrites the tunnel's target as well; the proxy forwards it to the service.
    EXPECT_EQ(connects[0].target, "127.0.0.1:" + std::to_string(m_service.port()));
    EXPECT_EQ(m_service.requests().size(), 3u);
}

TEST_F(ProxyRoutingTest, ProxyCredentialsAreSentAndNeverShown) {
    test::ConnectProxy guarded({.user = "me", .password = "s3cret", .forward_port = std::nullopt});
    const std::string at = "@127.0.0.1:" + std::to_string(guarded.port());
    const auto accepted = ping(manual("http://me:s3cret" + at));
    ASSERT_TRUE(accepted) << accepted.error().text;
    EXPECT_EQ(guarded.connects().at(0).authorization, "Basic bWU6czNjcmV0");

    const auto refused = ping(manual("http://me:wrong-s3cret" + at));
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().kind, HttpFailureKind::Transport);
    EXPECT_EQ(refused.error().text.find("s3cret"), std::string::npos) << refused.error().text;
    EXPECT_EQ(m_service.requests().size(), 1u);
}

TEST_F(ProxyRoutingTest, DirectIgnoresTheProxyEnvironment) {
    for (const char* name : {"https_proxy", "HTTPS_PROXY", "all_proxy"}) m_environment.set(name, m_proxy.address());
    const auto reply = ping({ProxyMode::Direct, ""});
    ASSERT_TRUE(reply) << reply.error().text;
    EXPECT_TRUE(m_proxy.connects().empty());
    EXPECT_EQ(m_service.requests().size(), 1u);
}

TEST_F(ProxyRoutingTest, SystemUsesTheEnvironmentWhenGioSaysDirect) {
    // GIO's resolver does not read all_proxy; libcurl does.
    m_environment.set("all_proxy", m_proxy.address());
    ASSERT_EQ(ProxyPolicy::system().route_for("https://api.kie.test/ping"), ProxyRoute(EnvironmentProxy{}));
    const auto reply = ping({});
    ASSERT_TRUE(reply) << reply.error().text;
    EXPECT_EQ(m_proxy.connects().size(), 1u);
}

TEST_F(ProxyRoutingTest, SystemUsesTheProxyGioNames) {
    m_environment.set("https_proxy", m_proxy.address());
    const auto route = ProxyPolicy::system().route_for("https://api.kie.test/ping");
    ASSERT_TRUE(std::holds_alternative<ProxyEndpoint>(route));
    EXPECT_EQ(std::get<ProxyEndpoint>(route).port, m_proxy.port());
    const auto reply = ping({});
    ASSERT_TRUE(reply) << reply.error().text;
    EXPECT_EQ(m_proxy.connects().size(), 1u);
}

TEST_F(ProxyRoutingTest, SystemWithoutAnyProxyConnectsDirectly) {
    const auto reply = ping({});
    ASSERT_TRUE(reply) << reply.error().text;
    EXPECT_TRUE(m_proxy.connects().empty());
}

TEST_F(ProxyRoutingTest, UnreachableProxyIsATransportFailure) {
    const auto reply = ping(manual("socks5://127.0.0.1:1"));
    ASSERT_FALSE(reply);
    EXPECT_EQ(reply.error().kind, HttpFailureKind::Transport);
    EXPECT_TRUE(m_service.requests().empty());
}

}  // namespace
}  // namespace lumacrest
