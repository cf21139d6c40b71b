#pragma once

#include "network/network_settings.h"
#include "util/record_fields.h"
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
    bool operator==(const AppSettings&) const = default;
};

// Stored as a JSON list of texts; stored text that is not one reads as the default ratio.
struct StoredRatiosCodec : DefaultCodec<std::vector<std::string>> {
    static std::vector<std::string> from_stored(std::string_view text);
    template <typename Row>
    static Result<std::vector<std::string>> from_column(const Row& row, int column) {
        return from_stored(TRY(row.text_strict(column)));
    }
};

// The command argument: six keys required, hasCustomizedRatios may be absent (false); or an array
// of six or seven values in field order. Read from the settings row.
template <>
struct RecordFields<AppSettings> {
    using R = AppSettings;
    static constexpr std::string_view name = "AppSettings";
    static constexpr std::tuple fields{
        field("theme", &R::theme, "theme"),
        field<ProxyModeCodec>("proxyMode", &R::proxy_mode, "proxy_mode"),
        field("manualProxyUrl", &R::manual_proxy_url, "manual_proxy_url"),
        field("autoExportEnabled", &R::auto_export_enabled, "auto_export_enabled"),
        field("autoExportDir", &R::auto_export_dir, "auto_export_dir"),
        field<StoredRatiosCodec>("preferredRatios", &R::preferred_ratios, "preferred_ratios_json"),
        optional_field("hasCustomizedRatios", &R::has_customized_ratios, "has_customized_ratios"),
    };
};

}  // namespace lumacrest
