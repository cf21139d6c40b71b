/*
 * Turns an address on the page's own origin into a command name and a JSON object of arguments.
 * app_request_path cuts out the path, the part after the invoke prefix is unescaped into the
 * command, and the query's "args" value is parsed as strict JSON. Each step that fails ends the
 * parse with an error text.
 */
#include "shell/invoke_request.h"

#include <glib.h>

#include <memory>

namespace lumacrest {

namespace {

struct HashTableUnref {
    void operator()(GHashTable* table) const { g_hash_table_unref(table); }
};

// GLib needs a terminated string, hence the copy. A broken escape such as "%zz", or an encoded
// zero byte, gives none.
std::optional<std::string> unescaped(std::string_view text) {
    std::string copy(text);
    char* decoded = g_uri_unescape_string(copy.c_str(), nullptr);
    if (!decoded) return std::nullopt;
    std::string out(decoded);
    g_free(decoded);
    return out;
}

// The value of "args" in the query; none when absent; an error text when the query is malformed.
std::expected<std::optional<std::string>, std::string> args_parameter(std::string_view query) {
    if (query.empty()) return std::optional<std::string>{};
    std::string copy(query);
    // The parser undoes percent escapes in the values itself, so "args" must not be unescaped
    // again. Without the form flag a '+' stays a plus sign.
    std::unique_ptr<GHashTable, HashTableUnref> params(
        g_uri_parse_params(copy.c_str(), -1, "&", G_URI_PARAMS_NONE, nullptr));
    if (!params) return std::unexpected("malformed query of an invoke address");
    const auto* value = static_cast<const char*>(g_hash_table_lookup(params.get(), "args"));
    if (!value) return std::optional<std::string>{};
    return std::optional<std::string>{value};
}

}  // namespace

std::optional<std::string_view> app_request_path(std::string_view uri) {
    if (!uri.starts_with(kAppOrigin)) return std::nullopt;
    // Starting one character early keeps the origin's last character as the first of the path.
    // With neither '?' nor '#' the whole rest is the path.
    auto rest = uri.substr(kAppOrigin.size() - 1);
    return rest.substr(0, rest.find_first_of("?#"));
}

bool is_invoke_path(std::string_view path) { return path.starts_with(kInvokePathPrefix); }

std::expected<InvokeRequest, std::string> parse_invoke_request(std::string_view uri) {
    const auto path = app_request_path(uri);
    if (!path || !is_invoke_path(*path)) return std::unexpected("not an invoke address");
    // The prefix is matched and cut while the path is still escaped. After it,
    // "open%20it?args=%7B%7D" yields the command "open it" and an empty object.
    const auto encoded_name = path->substr(kInvokePathPrefix.size());
    auto command = unescaped(encoded_name);
    if (!command || command->empty()) return std::unexpected("malformed command name in an invoke address");

    const auto query_start = uri.find('?');
    auto query = query_start == std::string_view::npos ? std::string_view{} : uri.substr(query_start + 1);
    query = query.substr(0, query.find('#'));
    auto args_text = args_parameter(query);
    if (!args_text) return std::unexpected(args_text.error());

    // Without "args" in the query the command gets this empty object. A present but empty value
    // still goes to the JSON parser.
    InvokeRequest request{.command = std::move(*command), .args = Json::object()};
    if (*args_text) {
        auto args = parse_strict_json(**args_text);
        if (!args) return std::unexpected("invalid args of an invoke address: " + args.error());
        // Valid JSON of another kind, such as [1] or 5, is refused, so a returned request holds an
        // object in args.
        if (!args->is_object())
            return std::unexpected("invalid args of an invoke address: " + invalid_type(*args, "a map"));
        request.args = std::move(*args);
    }
    return request;
}

}  // namespace lumacrest
