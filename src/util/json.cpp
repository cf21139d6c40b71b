/*
 * Turns JSON text into a tree with the nlohmann library and reads single values out of it.
 * parse_strict_json does its own checks through a parser callback, because a finished tree holds
 * one value per key and can no longer show a duplicate. The read_json functions each take one
 * value and either convert it or fail with a text, mostly worded by invalid_type on top of
 * describe_json_value.
 */
#include "util/json.h"

#include <cmath>
#include <limits>
#include <set>

namespace lumacrest {

std::string json_dump(const Json& value) { return value.dump(-1, ' ', false, Json::error_handler_t::replace); }

std::string json_dump(const OrderedJson& value) {
    return value.dump(-1, ' ', false, OrderedJson::error_handler_t::replace);
}

JsonResult<Json> parse_strict_json(std::string_view text) {
    // A stack with one key set per open object. `[{"a":1},{"a":2}]` passes because each object
    // starts a fresh set, while `{"a":1,"a":2}` fails at the second insert.
    std::vector<std::set<std::string>> open_objects;
    std::string failure;
    const auto watch = [&](int /*depth*/, Json::parse_event_t event, Json& parsed) {
        // Returning false only discards a value and the parser runs on, so this keeps the first
        // failure from being overwritten.
        if (!failure.empty()) return false;
        switch (event) {
        case Json::parse_event_t::object_start: open_objects.emplace_back(); break;
        case Json::parse_event_t::object_end:
            if (!open_objects.empty()) open_objects.pop_back();
            break;
        case Json::parse_event_t::key: {
            const auto& key = parsed.get_ref<const std::string&>();
            if (!open_objects.back().insert(key).second) failure = "duplicate field `" + key + "`";
            break;
        }
        case Json::parse_event_t::value:
            if (parsed.is_number_float() && !std::isfinite(parsed.get<double>())) failure = "number out of range";
            break;
        default: break;
        }
        return failure.empty();
    };
    Json result;
    try {
        // The last two arguments ask for exceptions and make comments a syntax error.
        result = Json::parse(text.begin(), text.end(), watch, true, false);
    } catch (const Json::out_of_range& e) {
        // A failure noted earlier wins over the later error: `{"a":1,"a":2` reports the duplicate,
        // not the missing brace.
        if (!failure.empty()) return json_fail(failure);
        return json_fail(e.id == 406 ? "number out of range" : e.what());
    } catch (const Json::exception& e) {
        if (!failure.empty()) return json_fail(failure);
        return json_fail(e.what());
    }
    // A refused key does not make the parser throw, so without this check a tree with discarded
    // parts would be returned.
    if (!failure.empty()) return json_fail(failure);
    return result;
}

std::string describe_json_value(const Json& v) {
    switch (v.type()) {
    case Json::value_t::null: return "null";
    case Json::value_t::boolean: return v.get<bool>() ? "boolean `true`" : "boolean `false`";
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned: return "integer `" + v.dump() + "`";
    case Json::value_t::number_float: return "floating point `" + v.dump() + "`";
    // A plain dump would throw on invalid UTF-8; json_dump replaces it.
    case Json::value_t::string: return "string " + json_dump(v);
    case Json::value_t::array: return "sequence";
    case Json::value_t::object: return "map";
    default: return "value";
    }
}

std::string invalid_type(const Json& value, std::string_view expected) {
    return "invalid type: " + describe_json_value(value) + ", expected " + std::string(expected);
}

std::string missing_field(std::string_view key) { return "missing field `" + std::string(key) + "`"; }

JsonResult<std::string> read_json_string(const Json& v) {
    if (!v.is_string()) return json_fail(invalid_type(v, "a string"));
    return v.get<std::string>();
}

// Null gives an empty optional, while an empty string stays a present value.
JsonResult<std::optional<std::string>> read_json_optional_string(const Json& v) {
    if (v.is_null()) return std::optional<std::string>{};
    if (!v.is_string()) return json_fail(invalid_type(v, "a string"));
    return std::optional<std::string>{v.get<std::string>()};
}

JsonResult<bool> read_json_bool(const Json& v) {
    if (!v.is_boolean()) return json_fail(invalid_type(v, "a boolean"));
    return v.get<bool>();
}

// Integers are accepted too: 3 reads as 3.0, and one beyond 2^53 may be rounded.
JsonResult<double> read_json_f64(const Json& v) {
    if (!v.is_number()) return json_fail(invalid_type(v, "f64"));
    const double d = v.get<double>();
    if (!std::isfinite(d)) return json_fail("number out of range");
    return d;
}

JsonResult<std::int64_t> read_json_i64(const Json& v) {
    // Unsigned first: the library counts an unsigned number as an integer too, and reading one
    // past the signed range as signed would wrap it to a negative number.
    if (v.is_number_unsigned()) {
        const auto u = v.get<std::uint64_t>();
        // 9223372036854775807 still passes; one more is refused.
        if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
            return json_fail("invalid value: integer `" + v.dump() + "`, expected i64");
        return static_cast<std::int64_t>(u);
    }
    // The parser stores a number with a minus sign as signed, so -5 is read here. 1.0 is a float
    // and is refused even though it is whole.
    if (v.is_number_integer()) return v.get<std::int64_t>();
    return json_fail(invalid_type(v, "i64"));
}

JsonResult<std::uint64_t> read_json_u64(const Json& v) {
    if (v.is_number_unsigned()) return v.get<std::uint64_t>();
    if (!v.is_number_integer()) return json_fail(invalid_type(v, "u64"));
    // Signed storage does not prove a negative value: `-0` arrives here as 0 and is accepted.
    const auto i = v.get<std::int64_t>();
    if (i < 0) return json_fail("invalid value: integer `" + v.dump() + "`, expected u64");
    return static_cast<std::uint64_t>(i);
}

// Both storage kinds are range-checked before narrowing, and both fall through to the same
// message: 4294967295 passes, 4294967296 does not.
JsonResult<std::uint32_t> read_json_u32(const Json& v) {
    if (!v.is_number_integer() && !v.is_number_unsigned()) return json_fail(invalid_type(v, "u32"));
    if (v.is_number_unsigned()) {
        const auto u = v.get<std::uint64_t>();
        if (u <= std::numeric_limits<std::uint32_t>::max()) return static_cast<std::uint32_t>(u);
    } else {
        const auto i = v.get<std::int64_t>();
        if (i >= 0 && i <= std::numeric_limits<std::uint32_t>::max()) return static_cast<std::uint32_t>(i);
    }
    return json_fail("invalid value: integer `" + v.dump() + "`, expected u32");
}

JsonResult<std::vector<std::string>> read_json_string_list(const Json& v) {
    if (!v.is_array()) return json_fail(invalid_type(v, "a sequence"));
    std::vector<std::string> out;
    out.reserve(v.size());
    for (const auto& element : v) {
        // The first element that is not a string, null included, fails the whole list.
        if (!element.is_string()) return json_fail(invalid_type(element, "a string"));
        out.push_back(element.get<std::string>());
    }
    return out;
}

}  // namespace lumacrest
