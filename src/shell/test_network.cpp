/*
 * Reads the JSON text of a test network into a configuration, or into a refusal that begins with
 * the variable's name. The keys are read one after another and the first misfit ends the reading.
 * The configuration is put together only after every key has passed, so no half-filled one is
 * returned.
 */
#include "shell/test_network.h"

#include "shell/test_variable_json.h"
#include "util/json.h"

namespace lumacrest {

namespace {

std::unexpected<std::string> refused(std::string_view detail) {
    return std::unexpected(std::string(kTestNetworkVariable) + ": " + std::string(detail));
}

}  // namespace

std::expected<KieNetworkConfig, std::string> parse_test_network(std::string_view text) {
    auto parsed = parse_strict_json(text);
    if (!parsed) return refused(parsed.error());
    if (!parsed->is_object()) return refused(invalid_type(*parsed, "a map"));

    auto api_host = read_required_key(*parsed, "apiHost", read_json_string);
    if (!api_host) return refused(api_host.error());
    auto upload_host = read_required_key(*parsed, "uploadHost", read_json_string);
    if (!upload_host) return refused(upload_host.error());
    auto suffixes = read_required_key(*parsed, "allowedSuffixes", read_json_string_list);
    if (!suffixes) return refused(suffixes.error());
    // Must come before the three are picked by index below; a list of two gives "invalid length 2,
    // expected 3".
    if (suffixes->size() != 3)
        return refused("`allowedSuffixes`: invalid length " + std::to_string(suffixes->size()) + ", expected 3");
    // ".local" passes while "local" is refused, and so is an empty text, having no dot to begin
    // with.
    for (const auto& suffix : *suffixes)
        if (!suffix.starts_with('.'))
            return refused("`allowedSuffixes`: invalid value: string " + json_dump(Json(suffix)) +
                           ", expected a suffix beginning with a dot");
    // Only the shape, a list of strings, is checked here; the entries are handed on as they were
    // written.
    auto connect_to = read_required_key(*parsed, "connectTo", read_json_string_list);
    if (!connect_to) return refused(connect_to.error());
    auto ca_file = read_required_key(*parsed, "caFile", read_json_string);
    if (!ca_file) return refused(ca_file.error());

    KieNetworkConfig config;
    config.hosts = KieHosts{
        .api_host = std::move(*api_host),
        .upload_host = std::move(*upload_host),
        .allowed_suffixes = {(*suffixes)[0], (*suffixes)[1], (*suffixes)[2]},
    };
    config.transport.connect_to = std::move(*connect_to);
    // The path is stored without a look at the disk, so a missing file does not show here.
    config.transport.ca_file = std::filesystem::path(*ca_file);
    return config;
}

}  // namespace lumacrest
