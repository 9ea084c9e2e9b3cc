// The tone stage heard through sine probes: at +-1 its response follows the cookbook curves of
// its five bands, at exactly 0 it leaves the signal untouched.

#include "Measure.h"

#include "dravenne/dsp/Tone.h"

#include "support/Signals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <complex>
#include <cstring>

namespace dvn::test
{
namespace
{

using cd = std::complex<double>;

// One cookbook section's response at `hz`, from its unnormalised coefficients.
struct Section
{
    double b0, b1, b2, a0, a1, a2;
    cd at(double hz) const
    {
        const cd z1 = std::polar(1.0, -2.0 * std::numbers::pi * hz / rate);
        return (b0 + b1 * z1 + b2 * z1 * z1) / (a0 + a1 * z1 + a2 * z1 * z1);
    }
};

Section highPass(double f, double divisor)
{
    const double w = 2.0 * std::numbers::pi * f / rate, c = std::cos(w), al = std::sin(w) / divisor;
    return { (1 + c) / 2, -(1 + c), (1 + c) / 2, 1 + al, -2 * c, 1 - al };
}

Section peak(double f, double divisor, double db)
{
    const double w = 2.0 * std::numbers::pi * f / rate, c = std::cos(w), al = std::sin(w) / divisor;
    const double a = std::pow(10.0, db / 40.0);
    return { 1 + al * a, -2 * c, 1 - al * a, 1 + al / a, -2 * c, 1 - al / a };
}

Section shelf(double f, double db, bool high)
{
    const double w = 2.0 * std::numbers::pi * f / rate, c = std::cos(w);
    const double a = std::pow(10.0, db / 40.0), k = 2.0 * std::sqrt(a) * std::sin(w) / std::sqrt(2.0);
    const double s = high ? -1.0 : 1.0; // the high shelf mirrors the signs of the (a - 1) cos terms
    return { a * ((a + 1) - s * (a - 1) * c + k), s * 2 * a * ((a - 1) - s * (a + 1) * c), a * ((a + 1) - s * (a - 1) * c - k),
             (a + 1) + s * (a - 1) * c + k, -s * 2 * ((a - 1) + s * (a + 1) * c), (a + 1) + s * (a - 1) * c - k };
}

// The tone curve at +-1 as the five bands define it, in dB.
double curveDb(double tone, double hz)
{
    cd h = 1.0;
    if (tone > 0)
        h = shelf(120, 9 * tone, false).at(hz) * peak(1600, 1.4, -2 * tone).at(hz) * shelf(8000, 8 * tone, true).at(hz);
    else
        h = highPass(10 * std::pow(25.0, std::pow(-tone, 0.6)), 1.414).at(hz) * peak(300, 2, 4 * tone).at(hz)
            * peak(1600, 1.4, -3 * tone).at(hz) * shelf(7000, 7 * tone, true).at(hz);
    return toDb(std::abs(h));
}

// Settles the tone at `value` and measures the gain of a sine at `hz` in dB.
double measuredDb(float value, double hz)
{
    Tone tone;
    tone.prepare(rate);
    tone.ramp.setTarget(value);
    const int n = 48000;
    const auto probe = cskl::test::sine(n, hz, rate, 0.25f);
    auto left = probe, right = probe;
    for (int start = 0; start < n; start += 256)
        tone.process(left.data() + start, right.data() + start, std::min(256, n - start));
    // Whole periods within the last 0.5 s.
    const double period = rate / hz;
    const auto count = static_cast<std::size_t>(std::lround(std::floor(24000.0 / period) * period));
    const std::size_t from = 24000;
    EXPECT_EQ(left, right);
    return toDb(amplitudeAt(left, hz, from, count) / 0.25);
}

struct Probe
{
    float tone;
    double hz;
    double landmarkDb; // what the band layout promises at this probe, within 0.5 dB
};

class ToneCurve : public ::testing::TestWithParam<Probe>
{
};

TEST_P(ToneCurve, SineProbeFollowsTheBandCurves)
{
    const Probe p = GetParam();
    const double measured = measuredDb(p.tone, p.hz);
    EXPECT_NEAR(measured, curveDb(p.tone, p.hz), 0.02) << p.tone << " at " << p.hz << " Hz";
    EXPECT_NEAR(measured, p.landmarkDb, 0.5) << p.tone << " at " << p.hz << " Hz";
}

INSTANTIATE_TEST_SUITE_P(PlusAndMinusOne, ToneCurve,
                         ::testing::Values(Probe { 1.0f, 30.0, 9.0 },      // bass shelf +9 dB
                                           Probe { 1.0f, 500.0, 0.0 },     // between the bands
                                           Probe { 1.0f, 1600.0, -2.0 },   // presence dip -2 dB
                                           Probe { 1.0f, 16000.0, 8.0 },   // air shelf +8 dB
                                           Probe { -1.0f, 40.0, -31.9 },   // 250 Hz low cut: (40 / 250)^2
                                           Probe { -1.0f, 300.0, -5.7 },   // -4 dB low mids on the cut's -1.7 dB shoulder
                                           Probe { -1.0f, 1600.0, 3.0 },   // presence +3 dB
                                           Probe { -1.0f, 16000.0, -7.0 })); // top shelf -7 dB

TEST(Tone, ExactlyZeroLeavesTheSignalUntouched)
{
    Tone tone;
    tone.prepare(rate);
    const auto noise = cskl::test::noise(4096, 7, 0.5f);
    auto left = noise, right = noise;
    for (int start = 0; start < 4096; start += 100)
        tone.process(left.data() + start, right.data() + start, std::min(100, 4096 - start));
    EXPECT_EQ(0, std::memcmp(left.data(), noise.data(), noise.size() * sizeof(float)));
    EXPECT_EQ(0, std::memcmp(right.data(), noise.data(), noise.size() * sizeof(float)));
}

TEST(Tone, BackAtZeroItIsTransparentAgainAfterTheGlide)
{
    Tone tone;
    tone.prepare(rate);
    tone.ramp.setTarget(0.7f);
    auto warm = cskl::test::noise(9600, 3, 0.5f);
    for (int start = 0; start < 9600; start += 256)
        tone.process(warm.data() + start, nullptr, std::min(256, 9600 - start));

    tone.ramp.setTarget(0.0f);
    auto glide = cskl::test::noise(4800, 4, 0.5f); // longer than the 50 ms glide
    for (int start = 0; start < 4800; start += 256)
        tone.process(glide.data() + start, nullptr, std::min(256, 4800 - start));

    const auto noise = cskl::test::noise(2048, 5, 0.5f);
    auto out = noise;
    for (int start = 0; start < 2048; start += 256)
        tone.process(out.data() + start, nullptr, 256);
    EXPECT_EQ(0, std::memcmp(out.data(), noise.data(), noise.size() * sizeof(float)));
}

TEST(Tone, TheSmallestTurnEngagesTheBandsGently)
{
    // Just below 0 the low cut sits near 10 Hz; just above there is none; every band is near 0 dB.
    for (const float value : { -0.001f, 0.001f })
    {
        for (const double hz : { 100.0, 1000.0, 10000.0 })
            EXPECT_NEAR(measuredDb(value, hz), 0.0, 0.05) << value << " at " << hz;
    }
    EXPECT_LT(measuredDb(-0.001f, 5.0), -4.0);
    EXPECT_NEAR(measuredDb(0.001f, 5.0), 0.0, 0.05);
}

} // namespace
} // namespace dvn::test
