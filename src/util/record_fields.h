#pragma once

#include "error/result.h"
#include "util/json.h"
#include "util/json_writer.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

namespace lumacrest {

// Each record is described once, by a table of its fields in declaration order: the JSON key, the
// member, the stored column (when the record is read from rows) and a codec that says how the
// value is written, read from JSON and read from a column. Writing, reading by key or by position,
// and row reading all walk that one table.
//
//   template <> struct RecordFields<Thing> {
//       static constexpr std::string_view name = "Thing";
//       static constexpr std::tuple fields{field("id", &Thing::id, "id"), ...};
//   };

template <typename Record>
struct RecordFields;

template <typename T>
concept DescribedRecord = requires {
    RecordFields<T>::fields;
};

// Whether a field must be given on input; an absent optional one keeps the record's default.
enum class Presence { Required, Optional };

template <typename Record, typename T, typename Codec>
struct Field {
    using RecordType = Record;
    using CodecType = Codec;
    std::string_view key;
    T Record::*member;
    std::string_view column;
    Presence presence;
};

// The codec of a type unless a field names its own.
template <typename T>
struct DefaultCodec;

template <typename Codec, typename T>
using CodecOr = std::conditional_t<std::is_void_v<Codec>, DefaultCodec<T>, Codec>;

template <typename Codec = void, typename Record, typename T>
constexpr Field<Record, T, CodecOr<Codec, T>> field(std::string_view key, T Record::*member,
                                                    std::string_view column = {}) {
    return {key, member, column, Presence::Required};
}

template <typename Codec = void, typename Record, typename T>
constexpr Field<Record, T, CodecOr<Codec, T>> optional_field(std::string_view key, T Record::*member,
                                                             std::string_view column = {}) {
    return {key, member, column, Presence::Optional};
}

// ---- Codecs of the plain types ----
// `from_column` is a template over the row type, so record headers need no database header.

template <>
struct DefaultCodec<std::string> {
    static void write(JsonWriter& out, const std::string& v) { out.value(v); }
    static JsonResult<std::string> from_json(const Json& v) { return read_json_string(v); }
    template <typename Row>
    static Result<std::string> from_column(const Row& row, int column) {
        return row.text_strict(column);
    }
};

template <>
struct DefaultCodec<std::optional<std::string>> {
    static void write(JsonWriter& out, const std::optional<std::string>& v) { out.value(v); }
    static JsonResult<std::optional<std::string>> from_json(const Json& v) { return read_json_optional_string(v); }
    template <typename Row>
    static Result<std::optional<std::string>> from_column(const Row& row, int column) {
        return row.optional_text_strict(column);
    }
};

template <>
struct DefaultCodec<bool> {
    static void write(JsonWriter& out, bool v) { out.value(v); }
    static JsonResult<bool> from_json(const Json& v) { return read_json_bool(v); }
    // Stored flags are integers; anything but 0 is set.
    template <typename Row>
    static Result<bool> from_column(const Row& row, int column) {
        return TRY(row.int64_strict(column)) != 0;
    }
};

template <>
struct DefaultCodec<double> {
    static void write(JsonWriter& out, double v) { out.value(v); }
    static JsonResult<double> from_json(const Json& v) { return read_json_f64(v); }
    template <typename Row>
    static Result<double> from_column(const Row& row, int column) {
        return row.double_strict(column);
    }
};

template <>
struct DefaultCodec<std::int64_t> {
    static void write(JsonWriter& out, std::int64_t v) { out.value(v); }
    static JsonResult<std::int64_t> from_json(const Json& v) { return read_json_i64(v); }
    template <typename Row>
    static Result<std::int64_t> from_column(const Row& row, int column) {
        return row.int64_strict(column);
    }
};

// Counts: computed by the query, never negative.
template <>
struct DefaultCodec<std::uint64_t> {
    static void write(JsonWriter& out, std::uint64_t v) { out.value(v); }
    static JsonResult<std::uint64_t> from_json(const Json& v) { return read_json_u64(v); }
    template <typename Row>
    static Result<std::uint64_t> from_column(const Row& row, int column) {
        return static_cast<std::uint64_t>(TRY(row.int64_strict(column)));
    }
};

template <>
struct DefaultCodec<std::uint32_t> {
    static void write(JsonWriter& out, std::uint32_t v) { out.value(v); }
    static JsonResult<std::uint32_t> from_json(const Json& v) { return read_json_u32(v); }
};

template <>
struct DefaultCodec<std::vector<std::string>> {
    static void write(JsonWriter& out, const std::vector<std::string>& v) { out.value(v); }
    static JsonResult<std::vector<std::string>> from_json(const Json& v) { return read_json_string_list(v); }
};

// ---- Writing ----

template <DescribedRecord Record>
void write_record(JsonWriter& out, const Record& record) {
    out.begin_object();
    std::apply(
        [&](const auto&... f) {
            ((out.key(f.key), std::decay_t<decltype(f)>::CodecType::write(out, record.*f.member)), ...);
        },
        RecordFields<Record>::fields);
    out.end_object();
}

template <DescribedRecord Record>
void write_records(JsonWriter& out, const std::vector<Record>& records) {
    out.begin_array();
    for (const auto& record : records) write_record(out, record);
    out.end_array();
}

// Compact JSON of the record: every key, in declaration order, absent optional values as null.
template <DescribedRecord Record>
std::string to_json_text(const Record& record) {
    std::string text;
    JsonWriter out(text);
    write_record(out, record);
    return text;
}

template <DescribedRecord Record>
std::string to_json_text(const std::vector<Record>& records) {
    std::string text;
    JsonWriter out(text);
    write_records(out, records);
    return text;
}

// ---- Reading ----

namespace record_detail {

template <DescribedRecord Record>
constexpr std::size_t field_count = std::tuple_size_v<std::decay_t<decltype(RecordFields<Record>::fields)>>;

template <DescribedRecord Record>
constexpr std::size_t required_count =
    std::apply([](const auto&... f) { return (std::size_t{0} + ... + std::size_t{f.presence == Presence::Required}); },
               RecordFields<Record>::fields);

std::string invalid_length(std::size_t size, std::string_view record_name, std::size_t field_count);

template <DescribedRecord Record, std::size_t... I>
JsonResult<Record> read_fields(const Json& value, std::index_sequence<I...>) {
    Record out;
    std::string failure;
    const auto read_one = [&](const auto& f, std::size_t index) {
        if (!failure.empty()) return;
        const Json* v = nullptr;
        if (value.is_array()) {
            v = index < value.size() ? &value[index] : nullptr;
        } else if (const auto it = value.find(f.key); it != value.end()) {
            v = &*it;
        }
        if (!v) {
            if (f.presence == Presence::Required) failure = missing_field(f.key);
            return;
        }
        auto read = std::decay_t<decltype(f)>::CodecType::from_json(*v);
        if (!read)
            failure = std::move(read).error();
        else
            out.*f.member = std::move(*read);
    };
    (read_one(std::get<I>(RecordFields<Record>::fields), I), ...);
    if (!failure.empty()) return json_fail(std::move(failure));
    return out;
}

}  // namespace record_detail

// An object read by key (unknown keys skipped) or an array read by position; fields are checked in
// declaration order and the first failure is answered with its detail text.
template <DescribedRecord Record>
JsonResult<Record> read_record(const Json& value) {
    constexpr std::size_t count = record_detail::field_count<Record>;
    const std::string_view name = RecordFields<Record>::name;
    if (value.is_array()) {
        if (value.size() > count || value.size() < record_detail::required_count<Record>)
            return json_fail(record_detail::invalid_length(value.size(), name, count));
    } else if (!value.is_object()) {
        return json_fail(invalid_type(value, "struct " + std::string(name)));
    }
    return record_detail::read_fields<Record>(value, std::make_index_sequence<count>{});
}

template <DescribedRecord Record>
JsonResult<Record> read_record_text(std::string_view text) {
    const auto value = TRY(parse_strict_json(text));
    return read_record<Record>(value);
}

// A record nested in another is written and read as its own object.
template <DescribedRecord Record>
struct DefaultCodec<Record> {
    static void write(JsonWriter& out, const Record& v) { write_record(out, v); }
    static JsonResult<Record> from_json(const Json& v) { return read_record<Record>(v); }
};

template <DescribedRecord Record>
struct DefaultCodec<std::vector<Record>> {
    static void write(JsonWriter& out, const std::vector<Record>& v) { write_records(out, v); }
    // One bad element fails the whole list.
    static JsonResult<std::vector<Record>> from_json(const Json& v) {
        if (!v.is_array()) return json_fail(invalid_type(v, "a sequence"));
        std::vector<Record> out;
        out.reserve(v.size());
        for (const auto& element : v) out.push_back(TRY(read_record<Record>(element)));
        return out;
    }
};

}  // namespace lumacrest
