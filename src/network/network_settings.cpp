#include "network/network_settings.h"

#include "error/result.h"

namespace lumacrest {

namespace {
constexpr std::string_view kVariants = "expected one of `system`, `direct`, `manual`";

JsonResult<ProxyMode> proxy_mode_from_name(const std::string& name) {
    if (name == "system") return ProxyMode::System;
    if (name == "direct") return ProxyMode::Direct;
    if (name == "manual") return ProxyMode::Manual;
    return json_fail("unknown variant `" + name + "`, " + std::string(kVariants));
}
}  // namespace

std::string_view proxy_mode_text(ProxyMode mode) {
    switch (mode) {
    case ProxyMode::Direct: return "direct";
    case ProxyMode::Manual: return "manual";
    case ProxyMode::System: break;
    }
    return "system";
}

ProxyMode proxy_mode_from_stored(std::string_view text) {
    if (text == "direct") return ProxyMode::Direct;
    if (text == "manual") return ProxyMode::Manual;
    return ProxyMode::System;
}

JsonResult<ProxyMode> read_proxy_mode(const Json& value) {
    if (value.is_string()) return proxy_mode_from_name(value.get<std::string>());
    if (value.is_object() && value.size() == 1 && value.begin().value().is_null())
        return proxy_mode_from_name(value.begin().key());
    return json_fail(invalid_type(value, "enum ProxyMode"));
}

OrderedJson NetworkSettings::to_json() const {
    OrderedJson j;
    j["proxyMode"] = proxy_mode_text(proxy_mode);
    j["manualProxyUrl"] = manual_proxy_url;
    return j;
}

JsonResult<NetworkSettings> NetworkSettings::from_json(const Json& value) {
    const auto record = TRY(JsonRecord::from(value, "NetworkSettings", 2));
    NetworkSettings out;
    auto mode = TRY(record.optional<ProxyMode>(0, "proxyMode", read_proxy_mode, out.proxy_mode));
    auto url = TRY(record.optional<std::string>(1, "manualProxyUrl", read_json_string, out.manual_proxy_url));
    out.proxy_mode = mode;
    out.manual_proxy_url = std::move(url);
    return out;
}

}  // namespace lumacrest
