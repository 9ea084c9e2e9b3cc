// The phaser works its sweep and cascade out in vector form, with inline sine, exp2, tan and tanh
// and the all-passes regrouped around their input. It must still sound like the plain per-sample
// phaser computed with the C library's functions: this holds the two together.

#include "UnitRig.h"

#include <support/Signals.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace
{
constexpr int kPhaser = 7;

// The phaser sample by sample: the sweep, the cascade of first-order all-passes with the tanh in
// its feedback, exactly in the order of the unit's definition.
struct PlainPhaser
{
    double phase = 0.0;
    float stages[2][8] {};
    float last[2] {};

    void process(float* left, float* right, int n, const lvtest::Values& p, int variant)
    {
        const int count = variant <= 0 ? 4 : (variant == 1 ? 6 : 8);
        const float pi = std::numbers::pi_v<float>;
        const float rate = 48000.0f;
        float* channels[2] = { left, right };
        for (int i = 0; i < n; ++i)
        {
            phase += p[0] / 48000.0;
            if (phase >= 1.0)
                phase -= std::floor(phase);
            for (int c = 0; c < 2; ++c)
            {
                const float sweep = std::sin(2.0f * pi * static_cast<float>(phase + (c == 0 ? 0.0 : 0.25)));
                const float fc = p[3] * std::exp2(sweep * p[1] * 2.0f);
                const float w = fc < 40.0f ? pi * 40.0f / rate : pi * std::min(fc, 0.4f * rate) / rate;
                const float t = std::tan(w);
                const float a = (t - 1.0f) / (t + 1.0f);
                const float x = channels[c][i];
                float in = std::tanh(last[c] * p[2] + x);
                for (int s = 0; s < count; ++s)
                {
                    const float y = a * in + stages[c][s];
                    stages[c][s] = in - a * y;
                    in = y;
                }
                last[c] = in;
                channels[c][i] = (x + in) * 0.65f;
            }
        }
    }
};

TEST(PhaserUnit, SoundsLikeThePlainPerSamplePhaser)
{
    // Loud noise (deep into the tanh), every stage count, the strongest feedback of either sign and
    // a fast, wide sweep.
    const lvtest::Values settings[] = { { 0.5f, 0.5f, 0.6f, 0.5f }, { 1.0f, 1.0f, 1.0f, 0.0f }, { 0.2f, 1.0f, 0.0f, 1.0f } };
    for (int variant = 0; variant < 3; ++variant)
        for (const auto& normalised : settings)
        {
            const auto p = lvtest::physicalOf(kPhaser, normalised);
            const int length = 48000;
            auto left = cskl::test::noise(length, 5u, 1.5f);
            auto right = cskl::test::noise(length, 6u, 1.5f);
            auto expectedLeft = left, expectedRight = right;
            auto unit = lvtest::prepared(kPhaser);
            lvtest::run(*unit, left, right, p, normalised, variant, lvtest::context());
            PlainPhaser plain;
            for (int start = 0; start < length; start += lvtest::kCall)
                plain.process(expectedLeft.data() + start, expectedRight.data() + start, lvtest::kCall, p, variant);
            float worst = 0.0f;
            for (std::size_t i = 0; i < left.size(); ++i)
                worst = std::max({ worst, std::abs(left[i] - expectedLeft[i]), std::abs(right[i] - expectedRight[i]) });
            // Rounding only: far below anything audible (−100 dB against a full-scale signal).
            EXPECT_LT(worst, 1e-5f) << "variant " << variant << " values " << normalised[0] << " " << normalised[1] << " "
                                    << normalised[2] << " " << normalised[3];
        }
}
} // namespace
