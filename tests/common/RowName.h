// Names parameterised test rows after their `name` field, so a failing case
// reads as Table/LeadingNumberTest.ReadsTheNumberAtTheStart/HexLowerCase.
#pragma once

#include <gtest/gtest.h>

#include <string>

namespace nimbolo {

struct RowName {
    template <typename Row> std::string operator()(const testing::TestParamInfo<Row>& row) const {
        return row.param.name;
    }
};

} // namespace nimbolo
