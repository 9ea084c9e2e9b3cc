#pragma once

// One stage of the chain turned up at a time, rendered by the product's chain and by the plain
// reference from the same input at 44.1 kHz and at 96 kHz, stereo and, where a row asks, mono.

#include "ChainReference.h"

#include <gtest/gtest.h>

#include <initializer_list>

namespace dvn::reference
{

struct Row
{
    const char* what;
    Settings settings;
    int channels = 2;
};

// Expects every row to agree within `tolerance` (at 96 kHz within `tolerance96`), and the stage to
// be heard (the output differs from the input by more than `heard`).
inline void expectChainFollowsReference(std::initializer_list<Row> rows, float tolerance, float heard,
                                        float tolerance96 = -1.0f)
{
    for (double rate : { 44100.0, 96000.0 })
    {
        const Stereo input = testInput(rate);
        const float allowed = rate > 48000.0 && tolerance96 > 0.0f ? tolerance96 : tolerance;
        for (const auto& row : rows)
        {
            const Stereo product = renderChain(input, rate, row.settings, row.channels);
            const Stereo reference = renderReference(input, rate, row.settings, row.channels);
            const std::string where = std::string(row.what) + " at " + rateText(rate);
            EXPECT_LE(largestDifference(product, reference, row.channels), allowed) << where;
            EXPECT_GT(largestDifference(input, reference, row.channels), heard) << where;
        }
    }
}

} // namespace dvn::reference
