#pragma once

// The shell's own facilities, which the page calls by names beginning with "plugin:" and which
// never reach the command table: the version, event subscriptions, releasing a resource handle,
// opening an address in the system browser, the self-update and the restart after it.

#include "util/json.h"

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace lumacrest {

inline constexpr std::string_view kFacilityPrefix = "plugin:";

inline constexpr std::string_view kAppVersionFacility = "plugin:app|version";
inline constexpr std::string_view kEventListenFacility = "plugin:event|listen";
inline constexpr std::string_view kEventUnlistenFacility = "plugin:event|unlisten";
inline constexpr std::string_view kResourceCloseFacility = "plugin:resource|close";
inline constexpr std::string_view kOpenUrlFacility = "plugin:opener|open_url";
inline constexpr std::string_view kUpdateCheckFacility = "plugin:updater|check";
inline constexpr std::string_view kUpdateInstallFacility = "plugin:updater|download_and_install";
inline constexpr std::string_view kProcessRestartFacility = "plugin:process|restart";

struct AppVersionQuery {
    bool operator==(const AppVersionQuery&) const = default;
};
struct EventListen {
    std::string event;
    std::uint64_t handler = 0;  // the page's own handler number
    bool operator==(const EventListen&) const = default;
};
struct EventUnlisten {
    std::string event;
    std::uint64_t event_id = 0;
    bool operator==(const EventUnlisten&) const = default;
};
struct ResourceClose {
    std::uint64_t rid = 0;
    bool operator==(const ResourceClose&) const = default;
};
struct OpenUrl {
    std::string url;
    bool operator==(const OpenUrl&) const = default;
};

struct UpdateCheck {
    bool operator==(const UpdateCheck&) const = default;
};
struct UpdateInstall {
    std::uint64_t rid = 0;  // the handle the check answered
    bool operator==(const UpdateInstall&) const = default;
};
struct ProcessRestart {
    bool operator==(const ProcessRestart&) const = default;
};

using FacilityCall = std::variant<AppVersionQuery, EventListen, EventUnlisten, ResourceClose, OpenUrl, UpdateCheck,
                                  UpdateInstall, ProcessRestart>;

bool is_facility_name(std::string_view name);

// The call for a facility this shell serves, or a plain refusal text for arguments that do not
// fit; none for any other name.
std::optional<std::expected<FacilityCall, std::string>> parse_facility_call(std::string_view name, const Json& args);

// An absolute http or https address with a host: the only kind handed to the system browser.
bool is_browser_url(std::string_view url);

}  // namespace lumacrest
