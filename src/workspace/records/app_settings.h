#pragma once

#include "network/network_settings.h"
#include "util/json.h"
#include "workspace/vocabulary.h"

#include <string>
#include <vector>

namespace lumacrest {

// The user's settings: the one row of app_settings.
struct AppSettings {
    std::string theme = "light";
    ProxyMode proxy_mode = ProxyMode::System;
    std::string manual_proxy_url = std::string(kDefaultManualProxyUrl);
    bool auto_export_enabled = false;
    std::string auto_export_dir;
    std::vector<std::string> preferred_ratios = {std::string(kDefaultAspectRatio)};
    bool has_customized_ratios = false;

    OrderedJson to_json() const;
    // The command argument: six keys required, hasCustomizedRatios may be absent (false);
    // or an array of six or seven values in field order.
    static JsonResult<AppSettings> from_json(const Json& value);
    bool operator==(const AppSettings&) const = default;
};

}  // namespace lumacrest
