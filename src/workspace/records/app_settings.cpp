#include "workspace/records/app_settings.h"

#include "error/result.h"

namespace lumacrest {

OrderedJson AppSettings::to_json() const {
    OrderedJson j;
    j["theme"] = theme;
    j["proxyMode"] = proxy_mode_text(proxy_mode);
    j["manualProxyUrl"] = manual_proxy_url;
    j["autoExportEnabled"] = auto_export_enabled;
    j["autoExportDir"] = auto_export_dir;
    j["preferredRatios"] = preferred_ratios;
    j["hasCustomizedRatios"] = has_customized_ratios;
    return j;
}

JsonResult<AppSettings> AppSettings::from_json(const Json& value) {
    const auto record = TRY(JsonRecord::from(value, "AppSettings", 7));
    if (value.is_array() && value.size() < 6)
        return json_fail("invalid length " + std::to_string(value.size()) +
                         ", expected struct AppSettings with 7 elements");
    AppSettings out;
    auto theme = TRY(record.required<std::string>(0, "theme", read_json_string));
    auto mode = TRY(record.required<ProxyMode>(1, "proxyMode", read_proxy_mode));
    auto url = TRY(record.required<std::string>(2, "manualProxyUrl", read_json_string));
    auto enabled = TRY(record.required<bool>(3, "autoExportEnabled", read_json_bool));
    auto dir = TRY(record.required<std::string>(4, "autoExportDir", read_json_string));
    auto ratios = TRY(record.required<std::vector<std::string>>(5, "preferredRatios", read_json_string_list));
    auto customised = TRY(record.optional<bool>(6, "hasCustomizedRatios", read_json_bool, false));
    out.theme = std::move(theme);
    out.proxy_mode = mode;
    out.manual_proxy_url = std::move(url);
    out.auto_export_enabled = enabled;
    out.auto_export_dir = std::move(dir);
    out.preferred_ratios = std::move(ratios);
    out.has_customized_ratios = customised;
    return out;
}

}  // namespace lumacrest
