#pragma once

#include <gtest/gtest.h>

#include <string>

namespace lumacrest::test {

// Names a parameterised case by the `name` member of its parameter, so a test name never carries a
// byte dump of the value: INSTANTIATE_TEST_SUITE_P(Group, Suite, ::testing::ValuesIn(kCases), case_name).
struct CaseName {
    template <typename Param>
    std::string operator()(const ::testing::TestParamInfo<Param>& info) const {
        return std::string(info.param.name);
    }
};
inline constexpr CaseName case_name{};

}  // namespace lumacrest::test
