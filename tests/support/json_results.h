#pragma once

#include "support/assertions.h"
#include "util/json.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace lumacrest::test {

inline constexpr std::string_view kNoFailure = "(read succeeded)";

// The detail text of a failed JSON read, or kNoFailure: compared with EXPECT_EQ, a read that went
// the wrong way shows its detail instead of the bytes of the result.
template <typename T>
std::string failure_of(const JsonResult<T>& result) {
    return result ? std::string(kNoFailure) : result.error();
}

}  // namespace lumacrest::test

// Asserts that a JSON read holds a value, naming the expression and the detail when it does not.
#define ASSERT_READ_OK(expr)                                                            \
    do {                                                                                \
        const auto& _read_result = (expr);                                              \
        ASSERT_TRUE(_read_result.has_value()) << #expr << ": " << _read_result.error(); \
    } while (0)

#define EXPECT_READ_OK(expr)                                                            \
    do {                                                                                \
        const auto& _read_result = (expr);                                              \
        EXPECT_TRUE(_read_result.has_value()) << #expr << ": " << _read_result.error(); \
    } while (0)
