/*
 * Turns a facility name and its JSON arguments into a typed call, or into a refusal text for the
 * page. The name picks a small parser, which reads its keys in order and stops at the first that
 * does not fit. Nothing is carried out here: the result is a value for the caller to act on.
 */
#include "shell/shell_facilities.h"

#include "app/pushed_events.h"

#include <glib.h>

namespace lumacrest {

namespace {

using ParsedCall = std::expected<FacilityCall, std::string>;

// The refusal texts follow the command table's, so the page reads both alike.
class FacilityArgs {
public:
    FacilityArgs(std::string_view name, const Json& args) : m_name(name), m_args(args) {}

    // T follows from the reader passed in. A missing key and a value the reader refuses get the
    // same prefix: without "rid", the text begins "invalid args `rid` for command
    // `plugin:resource|close`: " and goes on with the missing key.
    template <typename T>
    std::expected<T, std::string> read(std::string_view key, JsonResult<T> (*reader)(const Json&)) const {
        const auto found = m_args.find(key);
        if (found == m_args.end())
            return std::unexpected(prefix(key) + "command " + std::string(m_name) + " missing required key " +
                                   std::string(key));
        auto value = reader(*found);
        if (!value) return std::unexpected(prefix(key) + value.error());
        return std::move(*value);
    }

    std::string prefix(std::string_view key) const {
        return "invalid args `" + std::string(key) + "` for command `" + std::string(m_name) + "`: ";
    }

private:
    // Both members only refer to the caller's data, so a reader must not outlive the call it was
    // made for.
    std::string_view m_name;
    const Json& m_args;
};

// Has the shape of the plain JSON readers, so read() can take it: a wrong type keeps that reader's
// own error, and a string with other characters is refused with a description of the value.
JsonResult<std::string> read_event_name(const Json& value) {
    auto name = read_json_string(value);
    if (name && !is_valid_event_name(*name))
        return json_fail("invalid value: " + describe_json_value(value) +
                         ", expected an event name of letters, digits, '-', '/', ':' and '_'");
    return name;
}

// The event is read first, so when both arguments are wrong the refusal names only the event.
ParsedCall parse_listen(const FacilityArgs& args) {
    auto event = args.read("event", read_event_name);
    if (!event) return std::unexpected(event.error());
    auto handler = args.read("handler", read_json_u64);
    if (!handler) return std::unexpected(handler.error());
    return EventListen{std::move(*event), *handler};
}

ParsedCall parse_unlisten(const FacilityArgs& args) {
    auto event = args.read("event", read_event_name);
    if (!event) return std::unexpected(event.error());
    auto id = args.read("eventId", read_json_u64);
    if (!id) return std::unexpected(id.error());
    return EventUnlisten{std::move(*event), *id};
}

ParsedCall parse_resource_close(const FacilityArgs& args) {
    auto rid = args.read("rid", read_json_u64);
    if (!rid) return std::unexpected(rid.error());
    return ResourceClose{*rid};
}

ParsedCall parse_update_install(const FacilityArgs& args) {
    auto rid = args.read("rid", read_json_u64);
    if (!rid) return std::unexpected(rid.error());
    return UpdateInstall{*rid};
}

ParsedCall parse_open_url(const FacilityArgs& args) {
    auto url = args.read("url", read_json_string);
    if (!url) return std::unexpected(url.error());
    // The argument was a proper string, so this refusal goes without the "invalid args" prefix and
    // names the address instead.
    if (!is_browser_url(*url))
        return std::unexpected("Refused to open " + *url + ": only http and https addresses open in the browser");
    return OpenUrl{std::move(*url)};
}

}  // namespace

bool is_facility_name(std::string_view name) { return name.starts_with(kFacilityPrefix); }

// The outer optional tells whether the name is known, the inner result whether its arguments fit.
// A name such as "plugin:other" passes is_facility_name and still gives none here. The version,
// check and restart calls never look at their arguments.
std::optional<ParsedCall> parse_facility_call(std::string_view name, const Json& args) {
    const FacilityArgs reader(name, args);
    if (name == kAppVersionFacility) return ParsedCall(AppVersionQuery{});
    if (name == kEventListenFacility) return parse_listen(reader);
    if (name == kEventUnlistenFacility) return parse_unlisten(reader);
    if (name == kResourceCloseFacility) return parse_resource_close(reader);
    if (name == kOpenUrlFacility) return parse_open_url(reader);
    if (name == kUpdateCheckFacility) return ParsedCall(UpdateCheck{});
    if (name == kUpdateInstallFacility) return parse_update_install(reader);
    if (name == kProcessRestartFacility) return ParsedCall(ProcessRestart{});
    return std::nullopt;
}

bool is_browser_url(std::string_view url) {
    const std::string text(url);
    GUri* uri = g_uri_parse(text.c_str(), G_URI_FLAGS_NONE, nullptr);
    if (!uri) return false;
    // GLib gives the scheme in lower case, so "HTTPS" passes as well.
    const std::string_view scheme = g_uri_get_scheme(uri);
    const char* host = g_uri_get_host(uri);
    // Settled before the release below, because scheme and host point into the parsed address. A
    // host that is absent or empty is refused.
    const bool browser = (scheme == "http" || scheme == "https") && host && *host;
    g_uri_unref(uri);
    return browser;
}

}  // namespace lumacrest
