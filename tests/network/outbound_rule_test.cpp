#include "network/outbound_rule.h"

#include "support/assertions.h"
#include "support/case_names.h"

#include <gtest/gtest.h>

namespace lumacrest {
namespace {

constexpr std::string_view kPassed = "(passes)";

struct RuleCase {
    const char* name;
    const char* url;
    std::string_view outcome;  // the error message, or kPassed
};

const RuleCase kRuleCases[] = {
    {"ApiHost", "https://api.kie.ai/api/v1/chat/credit", kPassed},
    {"UploadHost", "https://kieai.redpandaai.co/api/file-stream-upload", kPassed},
    {"ResultHostBelowSuffix", "https://tempfile.aiquickdraw.com/r/a.png", kPassed},
    {"DeepHostBelowSuffix", "https://a.b.kie.ai/x", kPassed},
    {"UpperCaseIsLowered", "HTTPS://API.KIE.AI/x", kPassed},
    {"ExplicitPort443CountsAsNone", "https://api.kie.ai:443/x", kPassed},
    {"Http", "http://api.kie.ai/x", "出站安全白名单拦截：仅允许 HTTPS 协议（收到 http）"},
    {"Ftp", "ftp://api.kie.ai/x", "出站安全白名单拦截：仅允许 HTTPS 协议（收到 ftp）"},
    {"UserName", "https://user@api.kie.ai/x", "出站安全白名单拦截：URL 不允许携带凭据信息"},
    {"PasswordOnly", "https://:pw@api.kie.ai/x", "出站安全白名单拦截：URL 不允许携带凭据信息"},
    {"EmptyPassword", "https://u:@api.kie.ai/x", "出站安全白名单拦截：URL 不允许携带凭据信息"},
    {"Port8443", "https://api.kie.ai:8443/x", "出站安全白名单拦截：不允许非标准端口 8443"},
    {"Ipv4", "https://127.0.0.1/x", "出站安全白名单拦截：禁止访问 IP 或本地地址 127.0.0.1"},
    {"Ipv4TrailingDot", "https://127.0.0.1./x", "出站安全白名单拦截：禁止访问 IP 或本地地址 127.0.0.1."},
    {"Ipv6", "https://[::1]/x", "出站安全白名单拦截：禁止访问 IP 或本地地址 [::1]"},
    {"Ipv6WithZone", "https://[fe80::1%25eth0]/x", "出站安全白名单拦截：禁止访问 IP 或本地地址 [fe80::1]"},
    {"DecimalIpv4", "https://2130706433/x", "出站安全白名单拦截：禁止访问 IP 或本地地址 127.0.0.1"},
    {"HexIpv4", "https://0x7f.0.0.1/x", "出站安全白名单拦截：禁止访问 IP 或本地地址 127.0.0.1"},
    {"OctalShortIpv4", "https://0177.1/x", "出站安全白名单拦截：禁止访问 IP 或本地地址 127.0.0.1"},
    {"Localhost", "https://localhost/x", "出站安全白名单拦截：禁止访问 IP 或本地地址 localhost"},
    {"LocalhostUpperCase", "https://LOCALHOST/x", "出站安全白名单拦截：禁止访问 IP 或本地地址 localhost"},
    {"DotLocal", "https://printer.local/x", "出站安全白名单拦截：禁止访问 IP 或本地地址 printer.local"},
    {"BareSuffix", "https://kie.ai/x", "出站安全白名单拦截：域名 kie.ai 不在 Kie.ai 官方白名单内"},
    {"BareResultSuffix", "https://aiquickdraw.com/x",
     "出站安全白名单拦截：域名 aiquickdraw.com 不在 Kie.ai 官方白名单内"},
    {"LookAlikeWithoutDot", "https://evilkie.ai/x", "出站安全白名单拦截：域名 evilkie.ai 不在 Kie.ai 官方白名单内"},
    {"AllowedNameAsPrefix", "https://api.kie.ai.evil.test/x",
     "出站安全白名单拦截：域名 api.kie.ai.evil.test 不在 Kie.ai 官方白名单内"},
    {"TrailingDotIsNotTheSuffix", "https://api.kie.ai./x",
     "出站安全白名单拦截：域名 api.kie.ai. 不在 Kie.ai 官方白名单内"},
    // The first failing check answers.
    {"SchemeBeforeCredentials", "http://u@127.0.0.1:8443/", "出站安全白名单拦截：仅允许 HTTPS 协议（收到 http）"},
    {"CredentialsBeforePort", "https://u@127.0.0.1:8443/", "出站安全白名单拦截：URL 不允许携带凭据信息"},
    {"PortBeforeAddress", "https://127.0.0.1:8443/", "出站安全白名单拦截：不允许非标准端口 8443"},
};

class OutboundRuleTest : public ::testing::TestWithParam<RuleCase> {};

TEST_P(OutboundRuleTest, AdmitsOnlyTheServiceHostsOverHttps) {
    const auto& c = GetParam();
    const auto url = parse_absolute_url(c.url);
    ASSERT_TRUE(url) << url.error();
    const auto checked = validate_kie_outbound_url(*url, production_kie_hosts());
    if (c.outcome == kPassed) {
        EXPECT_OK(checked);
    } else {
        ASSERT_FALSE(checked);
        EXPECT_EQ(checked.error(), StudioError::network(std::string(c.outcome)));
    }
}

INSTANTIATE_TEST_SUITE_P(Urls, OutboundRuleTest, ::testing::ValuesIn(kRuleCases), test::case_name);

TEST(OutboundRuleHostTest, MissingHostIsRefusedAfterThePortCheck) {
    ParsedUrl url;
    url.scheme = "https";
    url.text = "https:///x";
    EXPECT_EQ(validate_kie_outbound_url(url, production_kie_hosts()).error(), StudioError::network("URL 缺少主机名"));
}

TEST(OutboundRuleHostTest, IpLiteralForms) {
    for (const char* host : {"1.2.3.4", "1", "0x7f.1", "017700000001", "[::1]", "::1", "fe80::1", "10.0.0.1."})
        EXPECT_TRUE(is_ip_literal_host(host)) << host;
    for (const char* host : {"example.com", "1.2.3.4.5", "123abc", "0x7f.kie.ai", ""})
        EXPECT_FALSE(is_ip_literal_host(host)) << host;
}

TEST(OutboundRuleHostTest, TheRuleBindsTheHostsItIsGiven) {
    KieHosts hosts = production_kie_hosts();
    hosts.api_host = "api.example.test";
    hosts.allowed_suffixes = {".one.test", ".two.test", ".three.test"};
    const auto check = [&](const char* text) { return validate_kie_outbound_url(*parse_absolute_url(text), hosts); };
    EXPECT_OK(check("https://api.example.test/"));
    EXPECT_OK(check("https://x.three.test/"));
    EXPECT_FALSE(check("https://api.kie.ai/"));
    EXPECT_OK(check("https://kieai.redpandaai.co/"));
}

}  // namespace
}  // namespace lumacrest
