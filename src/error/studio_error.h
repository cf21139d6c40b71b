#pragma once

#include <nlohmann/json_fwd.hpp>

#include <string>
#include <string_view>
#include <system_error>

namespace lumacrest {

// Declaration order is part of the contract: it is the order of the wire-code table.
enum class ErrorKind {
    ApiKeyMissing,
    InsufficientCredits,
    ContentFiltered,
    Validation,
    NotFound,
    Network,
    Storage,
};

struct ErrorPayload {
    std::string code;
    std::string message;

    nlohmann::ordered_json to_json() const;
    bool operator==(const ErrorPayload&) const = default;
};

// The one error of the backend: a kind and a user-facing message.
class StudioError {
public:
    StudioError(ErrorKind kind, std::string message) : m_kind(kind), m_message(std::move(message)) {}

    static StudioError api_key_missing(std::string m) { return {ErrorKind::ApiKeyMissing, std::move(m)}; }
    static StudioError insufficient_credits(std::string m) { return {ErrorKind::InsufficientCredits, std::move(m)}; }
    static StudioError content_filtered(std::string m) { return {ErrorKind::ContentFiltered, std::move(m)}; }
    static StudioError validation(std::string m) { return {ErrorKind::Validation, std::move(m)}; }
    static StudioError not_found(std::string m) { return {ErrorKind::NotFound, std::move(m)}; }
    static StudioError network(std::string m) { return {ErrorKind::Network, std::move(m)}; }
    static StudioError storage(std::string m) { return {ErrorKind::Storage, std::move(m)}; }

    // A file-system failure: the operating system's own text.
    static StudioError from_file_error(const std::error_code& ec);
    static StudioError from_errno(int err);
    // An HTTP client failure; a time-out gets the fixed text.
    static StudioError from_http_error(bool timed_out, std::string_view client_text);

    ErrorKind kind() const { return m_kind; }
    const std::string& message() const { return m_message; }

    std::string_view wire_code() const;
    // The text shown to the user and stored on failed result cards.
    std::string to_string() const;
    // Kind name and quoted message, for start-up failure reports.
    std::string debug_string() const;
    ErrorPayload to_payload() const;
    nlohmann::ordered_json to_json() const;
    // The rejected value of a failed command, as JSON text.
    std::string into_command_error() const;

    bool operator==(const StudioError&) const = default;

private:
    ErrorKind m_kind;
    std::string m_message;
};

std::string_view kind_name(ErrorKind kind);

inline constexpr std::string_view kTimeoutMessage = "连接超时，请检查网络或代理设置";
inline constexpr std::string_view kPoisonedMessage = "SQLite mutex poisoned";

}  // namespace lumacrest
