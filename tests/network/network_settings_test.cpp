#include "network/network_settings.h"

#include "support/json_results.h"

#include <gtest/gtest.h>

namespace lumacrest {
namespace {

using test::failure_of;

TEST(NetworkSettingsTest, ReadsObjectsArraysAndDefaults) {
    struct Case {
        const char* text;
        ProxyMode mode;
        const char* url;
    };
    const Case cases[] = {
        {"{}", ProxyMode::System, "http://127.0.0.1:7890"},
        {R"({"proxyMode":"manual","manualProxyUrl":"socks5h://h:1","other":true})", ProxyMode::Manual, "socks5h://h:1"},
        {R"({"proxyMode":{"direct":null}})", ProxyMode::Direct, "http://127.0.0.1:7890"},
        {"[]", ProxyMode::System, "http://127.0.0.1:7890"},
        {R"(["direct"])", ProxyMode::Direct, "http://127.0.0.1:7890"},
        {R"(["manual","p:8080"])", ProxyMode::Manual, "p:8080"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto parsed = parse_strict_json(c.text);
        ASSERT_READ_OK(parsed);
        const auto read = read_record<NetworkSettings>(*parsed);
        EXPECT_READ_OK(read);
        if (!read) continue;
        EXPECT_EQ(read->proxy_mode, c.mode);
        EXPECT_EQ(read->manual_proxy_url, c.url);
    }
}

TEST(NetworkSettingsTest, Refusals) {
    struct Case {
        const char* text;
        const char* failure;
    };
    const Case cases[] = {
        {R"({"proxyMode":null})", "invalid type: null, expected enum ProxyMode"},
        {R"({"manualProxyUrl":null})", "invalid type: null, expected a string"},
        {R"({"proxyMode":"auto"})", "unknown variant `auto`, expected one of `system`, `direct`, `manual`"},
        {R"({"proxyMode":{"manual":1}})", "invalid type: map, expected enum ProxyMode"},
        {R"({"proxyMode":{"direct":null,"manual":null}})", "invalid type: map, expected enum ProxyMode"},
        {R"(["system","",1])", "invalid length 3, expected struct NetworkSettings with 2 elements"},
        {"true", "invalid type: boolean `true`, expected struct NetworkSettings"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto parsed = parse_strict_json(c.text);
        ASSERT_READ_OK(parsed);
        EXPECT_EQ(failure_of(read_record<NetworkSettings>(*parsed)), c.failure);
    }
    // The strict parser refuses a key given twice before the record sees it.
    EXPECT_EQ(failure_of(parse_strict_json(R"({"proxyMode":"direct","proxyMode":"manual"})")),
              "duplicate field `proxyMode`");
}

TEST(NetworkSettingsTest, WrittenModesReadBack) {
    const NetworkSettings cases[] = {
        {ProxyMode::System, "http://127.0.0.1:7890"},
        {ProxyMode::Direct, ""},
        {ProxyMode::Manual, "http://p:1"},
    };
    for (const auto& written : cases) {
        SCOPED_TRACE(proxy_mode_text(written.proxy_mode));
        const auto parsed = parse_strict_json(to_json_text(written));
        ASSERT_READ_OK(parsed);
        const auto read = read_record<NetworkSettings>(*parsed);
        EXPECT_READ_OK(read);
        if (read) {
            EXPECT_EQ(*read, written);
        }
        EXPECT_EQ(proxy_mode_from_stored(proxy_mode_text(written.proxy_mode)), written.proxy_mode);
    }
    EXPECT_EQ(to_json_text(NetworkSettings{ProxyMode::Manual, "http://p:1"}),
              R"({"proxyMode":"manual","manualProxyUrl":"http://p:1"})");
}

TEST(NetworkSettingsTest, StoredTextOtherThanDirectOrManualIsSystem) {
    for (const char* stored : {"", "system", "Direct", "MANUAL", " manual", "auto"}) {
        SCOPED_TRACE(stored);
        EXPECT_EQ(proxy_mode_from_stored(stored), ProxyMode::System);
    }
}

}  // namespace
}  // namespace lumacrest
