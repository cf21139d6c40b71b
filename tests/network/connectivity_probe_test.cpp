#include "network/connectivity_probe.h"

#include "support/assertions.h"
#include "support/fake_https_service.h"
#include "support/test_ca.h"

#include <gtest/gtest.h>

namespace lumacrest {
namespace {

using test::FakeReply;

const NetworkSettings kDirect{ProxyMode::Direct, ""};

constexpr std::string_view kUnreachableAdvice = "（如在国内网络受阻，请开启系统代理或指定本地代理端口）";

TEST(ConnectivityProbeTest, AnyReplyCountsAsReachable) {
    test::FakeHttpsService service;
    service.on("GET", "/api/v1/chat/credit", FakeReply::json(401, R"({"code":401,"msg":"no key"})"));
    const auto result = probe_kie_connectivity(kDirect, service.network_config());
    ASSERT_OK(result);
    EXPECT_TRUE(result->reachable);
    EXPECT_EQ(result->status_code, 401);
    EXPECT_EQ(result->detail, "Kie.ai 官方接口连通正常（耗时 " + std::to_string(result->latency_ms) + " ms）");
    EXPECT_LT(result->latency_ms, 10'000u);

    const auto requests = service.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].host, "api.kie.test");
    EXPECT_EQ(requests[0].method, "GET");
    EXPECT_EQ(requests[0].path, "/api/v1/chat/credit");
    EXPECT_FALSE(requests[0].header("Authorization"));
}

TEST(ConnectivityProbeTest, NoListenerIsUnreachableWithTheClientText) {
    const test::TestCertificates certificates;
    const auto result = probe_kie_connectivity(kDirect, test::test_network_config(1, certificates.ca_file()));
    ASSERT_OK(result);
    EXPECT_FALSE(result->reachable);
    EXPECT_EQ(result->status_code, std::nullopt);
    EXPECT_TRUE(result->detail.starts_with("无法连接 api.kie.test：")) << result->detail;
    EXPECT_TRUE(result->detail.ends_with(kUnreachableAdvice)) << result->detail;
    // libcurl's own text sits between the two.
    EXPECT_GT(result->detail.size(), std::string("无法连接 api.kie.test：").size() + kUnreachableAdvice.size());
}

TEST(ConnectivityProbeTest, TimeoutEndsTheProbeAfterTheScaledTenSeconds) {
    test::FakeHttpsService service;
    FakeReply slow = FakeReply::json(200, "{}");
    slow.delay = std::chrono::seconds(5);
    service.on("GET", "/api/v1/chat/credit", slow);
    const auto result = probe_kie_connectivity(kDirect, service.network_config(50));  // 200 ms
    ASSERT_OK(result);
    EXPECT_FALSE(result->reachable);
    EXPECT_EQ(result->status_code, std::nullopt);
    EXPECT_GE(result->latency_ms, 200u);
    EXPECT_LT(result->latency_ms, 2000u);
}

TEST(ConnectivityProbeTest, UnusableManualProxyFailsTheCall) {
    const auto result = probe_kie_connectivity({ProxyMode::Manual, "http://me:pw@proxy:99999"});
    ASSERT_FALSE(result);
    EXPECT_EQ(
        result.error(),
        StudioError::validation(
            "代理地址格式无效（http://me:***@proxy:99999）：Port number was not a decimal number between 0 and 65535"));
}

TEST(ConnectivityProbeTest, JsonKeepsItsKeyOrderAndNullStatus) {
    EXPECT_EQ(to_json_text(ConnectivityProbeResult{true, 42, 401, "ok"}),
              R"({"reachable":true,"latencyMs":42,"statusCode":401,"detail":"ok"})");
    EXPECT_EQ(to_json_text(ConnectivityProbeResult{false, 10001, std::nullopt, "无法连接"}),
              R"({"reachable":false,"latencyMs":10001,"statusCode":null,"detail":"无法连接"})");
}

}  // namespace
}  // namespace lumacrest
