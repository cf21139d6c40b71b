#pragma once

#include "util/record_fields.h"

#include <string>
#include <string_view>

namespace lumacrest {

enum class ProxyMode { System, Direct, Manual };

std::string_view proxy_mode_text(ProxyMode mode);
// The stored text: exactly "direct" or "manual" name those modes; everything else is System.
ProxyMode proxy_mode_from_stored(std::string_view text);
// JSON input: the text, or an object with exactly one key naming the mode and a null value.
JsonResult<ProxyMode> read_proxy_mode(const Json& value);

// Written as its text; read from JSON strictly and from a stored column leniently.
struct ProxyModeCodec {
    static void write(JsonWriter& out, ProxyMode mode) { out.value(proxy_mode_text(mode)); }
    static JsonResult<ProxyMode> from_json(const Json& value) { return read_proxy_mode(value); }
    template <typename Row>
    static Result<ProxyMode> from_column(const Row& row, int column) {
        return proxy_mode_from_stored(TRY(row.text_strict(column)));
    }
};

inline constexpr std::string_view kDefaultManualProxyUrl = "http://127.0.0.1:7890";

// The proxy settings as the HTTP client and the connectivity probe take them.
struct NetworkSettings {
    ProxyMode proxy_mode = ProxyMode::System;
    std::string manual_proxy_url = std::string(kDefaultManualProxyUrl);
    bool operator==(const NetworkSettings&) const = default;
};

// Both keys may be absent and keep their defaults.
template <>
struct RecordFields<NetworkSettings> {
    static constexpr std::string_view name = "NetworkSettings";
    static constexpr std::tuple fields{
        optional_field<ProxyModeCodec>("proxyMode", &NetworkSettings::proxy_mode),
        optional_field("manualProxyUrl", &NetworkSettings::manual_proxy_url),
    };
};

}  // namespace lumacrest
