#include "common/DenormalGuard.h"

#include <cfloat>
#include <cmath>
#include <gtest/gtest.h>

namespace
{
// Read through a volatile so the compiler cannot fold the product at compile time.
float halve (float x)
{
    volatile float v = x;
    return v * 0.5f;
}

TEST (DenormalGuard, FlushesInsideAndRestoresOnExit)
{
    const float smallest = FLT_MIN;
    EXPECT_EQ (std::fpclassify (halve (smallest)), FP_SUBNORMAL);
    {
        cskl::ScopedDenormalGuard guard;
        EXPECT_EQ (halve (smallest), 0.0f);
        {
            cskl::ScopedDenormalGuard nested;
            EXPECT_EQ (halve (smallest), 0.0f);
        }
        EXPECT_EQ (halve (smallest), 0.0f);
    }
    EXPECT_EQ (std::fpclassify (halve (smallest)), FP_SUBNORMAL);
}
} // namespace
