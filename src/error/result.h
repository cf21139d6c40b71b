#pragma once

#include "error/studio_error.h"

#include <expected>

namespace lumacrest {

template <typename T>
using Result = std::expected<T, StudioError>;

inline std::unexpected<StudioError> fail(StudioError e) { return std::unexpected(std::move(e)); }

}  // namespace lumacrest

// Evaluates a Result; on failure returns its error from the enclosing function, otherwise yields
// the value (nothing for Result<void>).
#define TRY(expr)                                                        \
    ({                                                                   \
        auto&& _try_result = (expr);                                     \
        if (!_try_result) return std::unexpected(std::move(_try_result).error()); \
        std::move(_try_result).value();                                  \
    })

