/*
 * Maps proxy modes to and from their names; unknown stored text falls back to the system mode,
 * while the JSON reader brings its two accepted shapes to one name lookup that fails on an unknown
 * name.
 */
#include "network/network_settings.h"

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
    // The size test guarantees that begin() has an entry to read: `{"manual": null}` is Manual,
    // while `{}` and `{"manual": 1}` are type errors.
    if (value.is_object() && value.size() == 1 && value.begin().value().is_null())
        return proxy_mode_from_name(value.begin().key());
    return json_fail(invalid_type(value, "enum ProxyMode"));
}

}  // namespace lumacrest
