/*
 * Reads the JSON text of a local release feed into its address, key and transport settings, or
 * into a refusal that begins with the variable's name. Keys are read in a fixed order and the
 * first misfit ends the reading.
 */
#include "shell/test_updater.h"

#include "shell/test_variable_json.h"
#include "util/json.h"

namespace lumacrest {

namespace {

std::unexpected<std::string> refused(std::string_view detail) {
    return std::unexpected(std::string(kTestUpdaterVariable) + ": " + std::string(detail));
}

}  // namespace

std::expected<TestUpdater, std::string> parse_test_updater(std::string_view text) {
    auto parsed = parse_strict_json(text);
    if (!parsed) return refused(parsed.error());
    // Asked before any key is read, so a list or a bare string is refused as a whole.
    if (!parsed->is_object()) return refused(invalid_type(*parsed, "a map"));

    auto feed_url = read_required_key(*parsed, "feedUrl", read_json_string);
    if (!feed_url) return refused(feed_url.error());
    auto public_key = read_required_key(*parsed, "publicKey", read_json_string);
    if (!public_key) return refused(public_key.error());
    auto connect_to = read_required_key(*parsed, "connectTo", read_json_string_list);
    if (!connect_to) return refused(connect_to.error());
    auto ca_file = read_required_key(*parsed, "caFile", read_json_string);
    if (!ca_file) return refused(ca_file.error());

    // Values are moved out only now, after all four have passed; the transport starts empty and is
    // filled below.
    TestUpdater updater{.feed_url = std::move(*feed_url), .public_key = std::move(*public_key), .transport = {}};
    updater.transport.connect_to = std::move(*connect_to);
    updater.transport.ca_file = std::filesystem::path(*ca_file);
    return updater;
}

}  // namespace lumacrest
