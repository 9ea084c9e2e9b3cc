/*
 * Checks the helpers that keep NaN and infinity out of the program's numbers, whether they arrive
 * as text or as values, by putting a fallback or a range limit in their place, and the tolerance
 * of the comparison for nearly equal numbers.
 */
#include "common/FiniteNumber.h"
#include "common/NearlyEqual.h"

#include <gtest/gtest.h>

namespace
{
struct ParseCase
{
    const char* text;
    double expected;
};

class ParseFiniteOr : public ::testing::TestWithParam<ParseCase> {};

TEST_P (ParseFiniteOr, GivesTheNumberOrTheFallback)
{
    EXPECT_DOUBLE_EQ (cskl::parseFiniteOr (GetParam().text, -7.0), GetParam().expected);
}

// "1e999" is well-formed but too large for a double, so it falls back like "inf" does.
INSTANTIATE_TEST_SUITE_P (Texts, ParseFiniteOr,
                          ::testing::Values (ParseCase { "0.25", 0.25 }, ParseCase { "  -3.5 ", -3.5 },
                                             ParseCase { "1e3", 1000.0 }, ParseCase { "nan", -7.0 },
                                             ParseCase { "NaN", -7.0 }, ParseCase { "inf", -7.0 },
                                             ParseCase { "-inf", -7.0 }, ParseCase { "1e999", -7.0 },
                                             ParseCase { "", -7.0 }, ParseCase { "abc", -7.0 }));

TEST (FiniteNumber, ClampRepairsNonFiniteAndOutOfRange)
{
    EXPECT_EQ (cskl::clampFinite (std::nan (""), 0.0, 1.0, 0.5), 0.5);
    // The fallback 2.0 lies outside the range, yet the result is still 1.0.
    EXPECT_EQ (cskl::clampFinite (INFINITY, 0.0, 1.0, 2.0), 1.0);
    EXPECT_EQ (cskl::clampFinite (-3.0, 0.0, 1.0, 0.5), 0.0);
    EXPECT_EQ (cskl::finiteOr (std::nanf (""), 3.0f), 3.0f);
}

TEST (NearlyEqual, UsesARelativeTolerance)
{
    EXPECT_TRUE (cskl::nearlyEqual (1.0, 1.0 + 1.0e-7));
    EXPECT_FALSE (cskl::nearlyEqual (1.0, 1.0 + 1.0e-6));
    // The gap of 0.0001 is 1e-7 of 1000, so it passes.
    EXPECT_TRUE (cskl::nearlyEqual (1000.0, 1000.0001));
    EXPECT_FALSE (cskl::nearlyEqual (0.0, 1.0e-30));
}
} // namespace
