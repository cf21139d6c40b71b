/*
 * Turns the feed's JSON text into a ReleaseFeed for one platform. The strict reader parses the
 * document first, then small helpers pull out each field and turn an absent key, a wrong type or
 * an empty required text into a validation error with one common prefix. The first failure ends
 * the parse, so the caller gets a complete feed or an error.
 */
#include "updater/release_feed.h"

#include "util/json.h"
#include "util/text.h"

namespace lumacrest {

namespace {

// The reader's detail can quote the feed's values; the message keeps a bounded piece of it.
StudioError invalid_feed(const std::string& detail) {
    constexpr std::size_t kShown = 200;
    std::string shown = to_valid_utf8(take_code_points(detail, kShown));
    if (count_code_points(detail) > kShown) shown += "…";
    return StudioError::validation("更新源内容无效：" + shown);
}

// The pointer refers into the object, so the parsed document must outlive it. Null means the key
// is absent; a JSON null comes back as a real pointer.
const Json* member(const Json& object, std::string_view key) {
    const auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

Result<std::string> required_text(const Json& object, std::string_view key) {
    const Json* value = member(object, key);
    if (!value) return fail(invalid_feed(missing_field(key)));
    auto text = read_json_string(*value);
    if (!text) return fail(invalid_feed("`" + std::string(key) + "`: " + text.error()));
    if (text->empty()) return fail(invalid_feed("`" + std::string(key) + "` is empty"));
    return std::move(*text);
}

// An absent key is settled here as none, but a present value that the reader refuses is still an
// error.
Result<std::optional<std::string>> optional_text(const Json& object, std::string_view key) {
    const Json* value = member(object, key);
    if (!value) return std::optional<std::string>{};
    auto text = read_json_optional_string(*value);
    if (!text) return fail(invalid_feed("`" + std::string(key) + "`: " + text.error()));
    return std::move(*text);
}

Result<const Json*> required_object(const Json& object, std::string_view key) {
    const Json* value = member(object, key);
    if (!value) return fail(invalid_feed(missing_field(key)));
    if (!value->is_object()) return fail(invalid_feed("`" + std::string(key) + "`: " + invalid_type(*value, "a map")));
    return value;
}

}  // namespace

Result<ReleaseFeed> parse_release_feed(std::string_view text, std::string_view platform) {
    auto document = parse_strict_json(text);
    if (!document) return fail(invalid_feed(document.error()));
    if (!document->is_object()) return fail(invalid_feed(invalid_type(*document, "a map")));

    ReleaseFeed feed;
    feed.version = TRY(parse_semantic_version(TRY(required_text(*document, "version"))));
    feed.notes = TRY(optional_text(*document, "notes")).value_or("");
    feed.pub_date = TRY(optional_text(*document, "pub_date"));

    const Json* platforms = TRY(required_object(*document, "platforms"));
    const Json* entry = member(*platforms, platform);
    // Built without invalid_feed, because the feed itself is well formed and only lacks this
    // platform.
    if (!entry) return fail(StudioError::validation("更新源没有适用于 " + std::string(platform) + " 的更新包"));
    if (!entry->is_object())
        return fail(invalid_feed("`" + std::string(platform) + "`: " + invalid_type(*entry, "a map")));
    feed.asset.url = TRY(required_text(*entry, "url"));
    feed.asset.signature = TRY(required_text(*entry, "signature"));
    return feed;
}

}  // namespace lumacrest
