// The ring modulator's carrier phase sums one step per sample for as long as the unit plays: an
// hour of audio must still follow the formula. An hour at a low rate costs a few million samples
// and sums the same number of carrier cycles as at any other rate.
#include "UnitRig.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace
{
constexpr int kRingmod = 8;

// The carrier of the formula, per sample: both phases in double, reduced by 1 when they reach 1;
// each sine sin(2π × phase) in single precision.
class FormulaCarrier
{
public:
    FormulaCarrier(double rate, const lvtest::Values& p) : rate(rate), p(p) {}

    // The next sample's left and right carriers.
    std::pair<float, float> next()
    {
        drift = wrapped(drift + 0.21 / rate);
        carrier = wrapped(carrier + (p[2] * 0.3 * sine(drift) + 1.0) * p[0] / rate);
        return { sine(carrier), sine(carrier + p[3]) };
    }

private:
    static double wrapped(double phase) { return phase >= 1.0 ? phase - std::floor(phase) : phase; }
    static float sine(double phase)
    {
        return std::sin(2.0f * std::numbers::pi_v<float> * static_cast<float>(phase));
    }

    double rate;
    lvtest::Values p;
    double drift = 0.0, carrier = 0.0;
};

TEST(RingmodLongRun, AnHourOfAudioStillFollowsTheFormula)
{
    // Physical values: carrier Hz, full mix, full drift, stereo offset in cycles.
    struct Case
    {
        double rate;
        lvtest::Values physical;
    } const cases[] = {
        { 2000.0, { 700.0f, 1.0f, 1.0f, 0.25f } },
        { 1500.0, { 211.3f, 1.0f, 0.6f, 0.1f } },
    };
    for (const auto& c : cases)
    {
        auto unit = lvtest::prepared(kRingmod, c.rate);
        FormulaCarrier formula(c.rate, c.physical);
        // A steady input of 1 at full mix comes out as the carrier itself.
        const int call = lvtest::kCall;
        std::vector<float> left(call), right(call);
        const lvtest::Values normalised {};
        const auto total = static_cast<long>(c.rate * 3600.0);
        float worst = 0.0f, worstLastMinute = 0.0f;
        for (long done = 0; done < total; done += call)
        {
            std::fill(left.begin(), left.end(), 1.0f);
            std::fill(right.begin(), right.end(), 1.0f);
            unit->process(left.data(), right.data(), call, c.physical.data(), normalised.data(), 0,
                          lvtest::context(120.0, false, 0.0, c.rate));
            for (int i = 0; i < call; ++i)
            {
                const auto [l, r] = formula.next();
                const float error = std::max(std::abs(left[static_cast<std::size_t>(i)] - l),
                                             std::abs(right[static_cast<std::size_t>(i)] - r));
                worst = std::max(worst, error);
                if (done + i >= total - static_cast<long>(c.rate * 60.0))
                    worstLastMinute = std::max(worstLastMinute, error);
            }
        }
        // The same bound as a few seconds of the unit against its plain per-sample form.
        EXPECT_LT(worst, 1e-5f) << "at " << c.rate << " Hz; in the last minute " << worstLastMinute;
    }
}
} // namespace
