#pragma once

// What a command's body answers: the reply as JSON text, or a failure, which is either the
// command's own error (sent as its ErrorPayload) or a plain-text refusal of the call.

#include "error/result.h"
#include "util/json_writer.h"
#include "util/record_fields.h"

#include <expected>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

namespace lumacrest {

// A call refused before or instead of its work: an unknown name, an argument that does not fit.
struct Refusal {
    std::string text;
    bool operator==(const Refusal&) const = default;
};

using CommandFailure = std::variant<StudioError, Refusal>;
using CommandReply = std::expected<std::string, CommandFailure>;

inline std::unexpected<CommandFailure> refuse_call(std::string text) {
    return std::unexpected(CommandFailure(Refusal{std::move(text)}));
}

// ---- Values as reply JSON: records in declaration order, lists as arrays, texts as strings ----

template <DescribedRecord Record>
std::string reply_json(const Record& record) {
    return to_json_text(record);
}

template <DescribedRecord Record>
std::string reply_json(const std::vector<Record>& records) {
    return to_json_text(records);
}

inline std::string reply_json(std::string_view text) {
    std::string json;
    JsonWriter(json).value(text);
    return json;
}

inline std::string reply_json(const std::vector<std::string>& texts) {
    std::string json;
    JsonWriter(json).value(texts);
    return json;
}

// The store's or the engine's result as the reply; nothing is written as null.
template <typename T>
CommandReply reply_with(Result<T> result) {
    if (!result) return std::unexpected(CommandFailure(std::move(result).error()));
    if constexpr (std::is_void_v<T>)
        return std::string("null");
    else
        return reply_json(*result);
}

}  // namespace lumacrest
