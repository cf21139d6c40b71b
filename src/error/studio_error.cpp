/*
 * Turns an error's kind and message into its several text forms. For a failed command, to_payload
 * pairs the wire code with the user's text, to_json lays the pair out as an object, and
 * into_command_error dumps that as a string. The debug text takes another path, with the kind name
 * and the message without any prefix. File-system failures become Storage errors and HTTP failures
 * become Network errors.
 */
#include "error/studio_error.h"

#include <nlohmann/json.hpp>

#include <cstring>

namespace lumacrest {

std::string_view kind_name(ErrorKind kind) {
    switch (kind) {
    case ErrorKind::ApiKeyMissing: return "ApiKeyMissing";
    case ErrorKind::InsufficientCredits: return "InsufficientCredits";
    case ErrorKind::ContentFiltered: return "ContentFiltered";
    case ErrorKind::Validation: return "Validation";
    case ErrorKind::NotFound: return "NotFound";
    case ErrorKind::Network: return "Network";
    case ErrorKind::Storage: return "Storage";
    }
    // Reached only by a value outside the enumerators. The switch has no default, so a compiler
    // can warn when a new kind lacks a case.
    return "Storage";
}

std::string_view StudioError::wire_code() const {
    switch (m_kind) {
    case ErrorKind::ApiKeyMissing: return "API_KEY_MISSING";
    case ErrorKind::InsufficientCredits: return "INSUFFICIENT_CREDITS";
    case ErrorKind::ContentFiltered: return "CONTENT_FILTERED";
    case ErrorKind::Validation: return "VALIDATION_ERROR";
    case ErrorKind::NotFound: return "NOT_FOUND";
    case ErrorKind::Network: return "NETWORK_ERROR";
    case ErrorKind::Storage: return "STORAGE_ERROR";
    }
    return "STORAGE_ERROR";
}

// The prefix is added on each call and never stored, so message() stays bare. Building a new
// Network error from this text would show the prefix twice.
std::string StudioError::to_string() const {
    switch (m_kind) {
    case ErrorKind::Network: return "网络请求失败：" + m_message;
    case ErrorKind::Storage: return "本地存储读写异常：" + m_message;
    default: return m_message;
    }
}

std::string StudioError::debug_string() const {
    // The JSON string form gives the quoting and escaping of the debug text.
    return std::string(kind_name(m_kind)) + "(" +
           nlohmann::json(m_message).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + ")";
}

ErrorPayload StudioError::to_payload() const { return {std::string(wire_code()), to_string()}; }

// An ordered_json keeps insertion order, so "code" is written before "message".
nlohmann::ordered_json ErrorPayload::to_json() const {
    nlohmann::ordered_json j;
    j["code"] = code;
    j["message"] = message;
    return j;
}

nlohmann::ordered_json StudioError::to_json() const { return to_payload().to_json(); }

// Invalid UTF-8 in the message is replaced with U+FFFD; the default handler would throw while the
// error is being reported.
std::string StudioError::into_command_error() const {
    return to_json().dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

StudioError StudioError::from_file_error(const std::error_code& ec) { return storage(ec.message()); }

StudioError StudioError::from_errno(int err) { return storage(std::strerror(err)); }

StudioError StudioError::from_http_error(bool timed_out, std::string_view client_text) {
    if (timed_out) return network(std::string(kTimeoutMessage));
    return network(std::string(client_text));
}

}  // namespace lumacrest
