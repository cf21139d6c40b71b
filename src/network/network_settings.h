#pragma once

#include "util/json.h"

#include <string>
#include <string_view>

namespace lumacrest {

enum class ProxyMode { System, Direct, Manual };

std::string_view proxy_mode_text(ProxyMode mode);
// The stored text: exactly "direct" or "manual" name those modes; everything else is System.
ProxyMode proxy_mode_from_stored(std::string_view text);
// JSON input: the text, or an object with exactly one key naming the mode and a null value.
JsonResult<ProxyMode> read_proxy_mode(const Json& value);

inline constexpr std::string_view kDefaultManualProxyUrl = "http://127.0.0.1:7890";

// The proxy settings as the HTTP client and the connectivity probe take them.
struct NetworkSettings {
    ProxyMode proxy_mode = ProxyMode::System;
    std::string manual_proxy_url = std::string(kDefaultManualProxyUrl);

    OrderedJson to_json() const;
    static JsonResult<NetworkSettings> from_json(const Json& value);
    bool operator==(const NetworkSettings&) const = default;
};

}  // namespace lumacrest
