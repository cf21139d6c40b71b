#pragma once

#include "error/result.h"

#include <gtest/gtest.h>

#include <ostream>

namespace lumacrest {

// A failed comparison shows the error, not its bytes. Found by argument-dependent lookup for
// StudioError and for every Result, whose error type lives in this namespace.
inline void PrintTo(const StudioError& error, std::ostream* out) { *out << error.debug_string(); }

template <typename T>
void PrintTo(const Result<T>& result, std::ostream* out) {
    if (!result) {
        *out << "error " << result.error().debug_string();
    } else if constexpr (std::is_void_v<T>) {
        *out << "ok";
    } else {
        *out << "ok " << ::testing::PrintToString(*result);
    }
}

// The same for a JSON reader's result, whose error is the detail text.
template <typename T>
void PrintTo(const std::expected<T, std::string>& result, std::ostream* out) {
    if (!result)
        *out << "error \"" << result.error() << "\"";
    else
        *out << "ok " << ::testing::PrintToString(*result);
}

}  // namespace lumacrest

// Asserts that a Result holds a value, naming the expression and the error when it does not.
#define ASSERT_OK(expr)                                                                            \
    do {                                                                                           \
        const auto& _ok_result = (expr);                                                           \
        ASSERT_TRUE(_ok_result.has_value()) << #expr << ": " << _ok_result.error().debug_string(); \
    } while (0)

#define EXPECT_OK(expr)                                                                            \
    do {                                                                                           \
        const auto& _ok_result = (expr);                                                           \
        EXPECT_TRUE(_ok_result.has_value()) << #expr << ": " << _ok_result.error().debug_string(); \
    } while (0)
