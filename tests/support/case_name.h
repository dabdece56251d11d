#pragma once
// Names the cases of a parameterised test after their `name` member.

#include <gtest/gtest.h>

#include <string>

namespace test_support {

struct CaseName {
    template <class Case>
    std::string operator()(const ::testing::TestParamInfo<Case>& info) const {
        return std::string(info.param.name);
    }
};

} // namespace test_support
