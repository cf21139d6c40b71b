#pragma once

#include "error/studio_error.h"

#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace lumacrest {

template <typename T>
using Result = std::expected<T, StudioError>;

inline std::unexpected<StudioError> fail(StudioError e) { return std::unexpected(std::move(e)); }

// The value of a lookup that may find nothing, or NotFound with the given text when it found nothing.
template <typename T>
Result<T> found_or(Result<std::optional<T>> lookup, std::string_view not_found) {
    if (!lookup) return fail(std::move(lookup).error());
    if (!*lookup) return fail(StudioError::not_found(std::string(not_found)));
    return std::move(**lookup);
}

}  // namespace lumacrest

// Evaluates a Result; on failure returns its error from the enclosing function, otherwise yields
// the value (nothing for Result<void>).
#define TRY(expr)                                                                 \
    ({                                                                            \
        auto&& _try_result = (expr);                                              \
        if (!_try_result) return std::unexpected(std::move(_try_result).error()); \
        std::move(_try_result).value();                                           \
    })
