#pragma once

// A test suite run once with ICU, once with the built-in segmentation rules
// and once with ICU failing, which must fall back to the built-in rules.
//   using MySuite = testing_support::GraphemeRules;
//   TEST_P(MySuite, ...) { ... Expect(icu, built_in) ... }
//   TAVRIN_GRAPHEME_RULES(MySuite);

#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "base/text/grapheme_testing.h"

namespace testing_support {

class GraphemeRules : public testing::TestWithParam<GRAPHEME::RulesForTesting> {
protected:
    void SetUp() override { GRAPHEME::SetRulesForTesting(GetParam()); }
    void TearDown() override { GRAPHEME::SetRulesForTesting(GRAPHEME::RulesForTesting::kIcu); }

    bool WithIcu() const { return GetParam() == GRAPHEME::RulesForTesting::kIcu; }
    // The expectation of the rules in force; a null `built_in` means as ICU.
    std::string Expect(const char* icu, const char* built_in) const {
        return WithIcu() || built_in == nullptr ? icu : built_in;
    }
};

inline std::string GraphemeRulesName(
    const testing::TestParamInfo<GRAPHEME::RulesForTesting>& info) {
    switch (info.param) {
        case GRAPHEME::RulesForTesting::kIcu:
            return "Icu";
        case GRAPHEME::RulesForTesting::kBuiltIn:
            return "BuiltIn";
        case GRAPHEME::RulesForTesting::kIcuFailing:
            return "IcuFailing";
    }
    return "Unknown";
}

}  // namespace testing_support

namespace GRAPHEME {

// Names the rules in test listings instead of their bytes.
inline void PrintTo(RulesForTesting rules, std::ostream* out) {
    *out << testing_support::GraphemeRulesName(testing::TestParamInfo<RulesForTesting>(rules, 0));
}

}  // namespace GRAPHEME

#define TAVRIN_GRAPHEME_RULES(suite)                                                          \
    INSTANTIATE_TEST_SUITE_P(                                                                 \
        Rules, suite,                                                                         \
        testing::Values(GRAPHEME::RulesForTesting::kIcu, GRAPHEME::RulesForTesting::kBuiltIn, \
                        GRAPHEME::RulesForTesting::kIcuFailing),                              \
        testing_support::GraphemeRulesName)
