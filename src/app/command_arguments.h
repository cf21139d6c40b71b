#pragma once

// The kinds of a command's JSON arguments and how each is taken out of the call. Each argument is
// looked up by its key in the arguments object; keys no argument names are ignored. A failure is
// the plain-text refusal of the call, naming the argument and the command.

#include "app/command_reply.h"
#include "util/files.h"
#include "util/json.h"
#include "util/record_fields.h"

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

namespace lumacrest {

template <typename T>
using ArgResult = std::expected<T, Refusal>;

// Where a call's arguments come from: the JSON object, and the bytes the page posted, which stand
// for the "bytes" argument when present.
class ArgumentSource {
public:
    ArgumentSource(std::string_view command, const Json& args, std::optional<Bytes>& body)
        : m_command(command), m_args(args), m_body(body) {}

    // The value under the key; none when the key is absent (or the arguments are no object).
    const Json* find(std::string_view key) const;
    std::optional<Bytes> take_body() { return std::exchange(m_body, std::nullopt); }

    Refusal missing(std::string_view key) const;
    Refusal unfitting(std::string_view key, std::string_view detail) const;

private:
    std::string_view m_command;
    const Json& m_args;
    std::optional<Bytes>& m_body;
};

// ---- The kinds ----

struct TextArg {
    using Value = std::string;
    std::string_view key;
};
struct OptionalTextArg {
    using Value = std::optional<std::string>;
    std::string_view key;
};
struct OptionalNumberArg {
    using Value = std::optional<double>;
    std::string_view key;
};
struct FlagArg {
    using Value = bool;
    std::string_view key;
};
struct TextListArg {
    using Value = std::vector<std::string>;
    std::string_view key;
};
struct OptionalTextListArg {
    using Value = std::optional<std::vector<std::string>>;
    std::string_view key;
};
struct BytesArg {
    using Value = Bytes;
    std::string_view key;
};
template <DescribedRecord Record>
struct RecordArg {
    using Value = Record;
    std::string_view key;
};
template <DescribedRecord Record>
struct OptionalRecordArg {
    using Value = std::optional<Record>;
    std::string_view key;
};
template <DescribedRecord Record>
struct RecordListArg {
    using Value = std::vector<Record>;
    std::string_view key;
};

// A JSON array of integers from 0 to 255.
JsonResult<Bytes> read_json_byte_array(const Json& value);

// ---- Decoding one argument ----

namespace argument_detail {

// Absent, or any value the reader refuses (null included), refuses the call.
template <typename Read>
auto required_value(ArgumentSource& source, std::string_view key, Read read)
    -> ArgResult<typename std::invoke_result_t<Read, const Json&>::value_type> {
    const Json* value = source.find(key);
    if (!value) return std::unexpected(source.missing(key));
    auto read_value = read(*value);
    if (!read_value) return std::unexpected(source.unfitting(key, read_value.error()));
    return std::move(*read_value);
}

// Absent or null is no value.
template <typename Read>
auto optional_value(ArgumentSource& source, std::string_view key, Read read)
    -> ArgResult<std::optional<typename std::invoke_result_t<Read, const Json&>::value_type>> {
    using Value = typename std::invoke_result_t<Read, const Json&>::value_type;
    const Json* value = source.find(key);
    if (!value || value->is_null()) return std::optional<Value>{};
    auto read_value = read(*value);
    if (!read_value) return std::unexpected(source.unfitting(key, read_value.error()));
    return std::optional<Value>{std::move(*read_value)};
}

}  // namespace argument_detail

inline ArgResult<std::string> decode_argument(const TextArg& arg, ArgumentSource& source) {
    return argument_detail::required_value(source, arg.key, read_json_string);
}
inline ArgResult<std::optional<std::string>> decode_argument(const OptionalTextArg& arg, ArgumentSource& source) {
    return argument_detail::optional_value(source, arg.key, read_json_string);
}
inline ArgResult<std::optional<double>> decode_argument(const OptionalNumberArg& arg, ArgumentSource& source) {
    return argument_detail::optional_value(source, arg.key, read_json_f64);
}
inline ArgResult<bool> decode_argument(const FlagArg& arg, ArgumentSource& source) {
    return argument_detail::required_value(source, arg.key, read_json_bool);
}
inline ArgResult<std::vector<std::string>> decode_argument(const TextListArg& arg, ArgumentSource& source) {
    return argument_detail::required_value(source, arg.key, read_json_string_list);
}
inline ArgResult<std::optional<std::vector<std::string>>> decode_argument(const OptionalTextListArg& arg,
                                                                          ArgumentSource& source) {
    return argument_detail::optional_value(source, arg.key, read_json_string_list);
}
// Posted bytes stand for the argument, whose JSON key is then not read.
inline ArgResult<Bytes> decode_argument(const BytesArg& arg, ArgumentSource& source) {
    if (auto body = source.take_body()) return std::move(*body);
    return argument_detail::required_value(source, arg.key, read_json_byte_array);
}
template <DescribedRecord Record>
ArgResult<Record> decode_argument(const RecordArg<Record>& arg, ArgumentSource& source) {
    return argument_detail::required_value(source, arg.key, read_record<Record>);
}
template <DescribedRecord Record>
ArgResult<std::optional<Record>> decode_argument(const OptionalRecordArg<Record>& arg, ArgumentSource& source) {
    return argument_detail::optional_value(source, arg.key, read_record<Record>);
}
template <DescribedRecord Record>
ArgResult<std::vector<Record>> decode_argument(const RecordListArg<Record>& arg, ArgumentSource& source) {
    return argument_detail::required_value(source, arg.key, DefaultCodec<std::vector<Record>>::from_json);
}

// ---- Decoding all of a command's arguments ----

// In the order given; the first that does not fit refuses the call and the rest are not looked at.
template <typename... Specs>
ArgResult<std::tuple<typename Specs::Value...>> decode_arguments(ArgumentSource& source, const Specs&... specs) {
    std::tuple<std::optional<typename Specs::Value>...> slots;
    std::optional<Refusal> refusal;
    const auto decode_one = [&](const auto& spec, auto& slot) {
        auto value = decode_argument(spec, source);
        if (!value) {
            refusal = std::move(value).error();
            return false;
        }
        slot.emplace(std::move(*value));
        return true;
    };
    // && stops at the first refusal.
    [&]<std::size_t... I>(std::index_sequence<I...>) {
        static_cast<void>((true && ... && decode_one(specs, std::get<I>(slots))));
    }
    (std::index_sequence_for<Specs...>{});
    static_cast<void>(decode_one);
    if (refusal) return std::unexpected(std::move(*refusal));
    return std::apply([](auto&... slot) { return std::tuple<typename Specs::Value...>(std::move(*slot)...); }, slots);
}

// ---- How a kind is named in the command table ----

struct ArgumentSpec {
    std::string_view key;
    std::string kind;
    bool operator==(const ArgumentSpec&) const = default;
};

inline std::string argument_kind_name(const TextArg&) { return "string"; }
inline std::string argument_kind_name(const OptionalTextArg&) { return "optional string"; }
inline std::string argument_kind_name(const OptionalNumberArg&) { return "optional number"; }
inline std::string argument_kind_name(const FlagArg&) { return "boolean"; }
inline std::string argument_kind_name(const TextListArg&) { return "string list"; }
inline std::string argument_kind_name(const OptionalTextListArg&) { return "optional string list"; }
inline std::string argument_kind_name(const BytesArg&) { return "byte array"; }
template <DescribedRecord Record>
std::string argument_kind_name(const RecordArg<Record>&) {
    return std::string(RecordFields<Record>::name);
}
template <DescribedRecord Record>
std::string argument_kind_name(const OptionalRecordArg<Record>&) {
    return "optional " + std::string(RecordFields<Record>::name);
}
template <DescribedRecord Record>
std::string argument_kind_name(const RecordListArg<Record>&) {
    return "list of " + std::string(RecordFields<Record>::name);
}

template <typename Spec>
ArgumentSpec argument_spec(const Spec& spec) {
    return {spec.key, argument_kind_name(spec)};
}

}  // namespace lumacrest
