#include "network/network_settings.h"

#include <gtest/gtest.h>

namespace lumacrest {
namespace {

TEST(NetworkSettingsTest, ReadsObjectsArraysAndDefaults) {
    struct Case { const char* text; ProxyMode mode; const char* url; };
    const Case cases[] = {
        {"{}", ProxyMode::System, "http://127.0.0.1:7890"},
        {R"({"proxyMode":"manual","manualProxyUrl":"socks5h://h:1","other":true})", ProxyMode::Manual, "socks5h://h:1"},
        {R"({"proxyMode":{"direct":null}})", ProxyMode::Direct, "http://127.0.0.1:7890"},
        {"[]", ProxyMode::System, "http://127.0.0.1:7890"},
        {R"(["direct"])", ProxyMode::Direct, "http://127.0.0.1:7890"},
        {R"(["manual","p:8080"])", ProxyMode::Manual, "p:8080"},
    };
    for (const auto& c : cases) {
        const auto parsed = parse_strict_json(c.text);
        ASSERT_TRUE(parsed) << c.text;
        const auto read = read_record<NetworkSettings>(*parsed);
        ASSERT_TRUE(read) << c.text << ": " << read.error();
        EXPECT_EQ(read->proxy_mode, c.mode) << c.text;
        EXPECT_EQ(read->manual_proxy_url, c.url) << c.text;
    }
}

TEST(NetworkSettingsTest, Refusals) {
    const std::pair<const char*, const char*> cases[] = {
        {R"({"proxyMode":null})", "invalid type: null, expected enum ProxyMode"},
        {R"({"manualProxyUrl":null})", "invalid type: null, expected a string"},
        {R"({"proxyMode":"auto"})", "unknown variant `auto`, expected one of `system`, `direct`, `manual`"},
        {R"({"proxyMode":{"manual":1}})", "invalid type: map, expected enum ProxyMode"},
        {R"(["system","",1])", "invalid length 3, expected struct NetworkSettings with 2 elements"},
        {R"({"proxyMode":"direct","proxyMode":"manual"})", "duplicate field `proxyMode`"},
    };
    for (const auto& [text, error] : cases) {
        const auto parsed = parse_strict_json(text);
        const auto read = parsed ? read_record<NetworkSettings>(*parsed) : JsonResult<NetworkSettings>(json_fail(parsed.error()));
        ASSERT_FALSE(read) << text;
        EXPECT_EQ(read.error(), error) << text;
    }
}

TEST(NetworkSettingsTest, WritesTextModes) {
    EXPECT_EQ(to_json_text(NetworkSettings{ProxyMode::Manual, "http://p:1"}),
              R"({"proxyMode":"manual","manualProxyUrl":"http://p:1"})");
}

}  // namespace
}  // namespace lumacrest
