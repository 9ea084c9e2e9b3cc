// The saturation stage as a listener meets it: level-neutral for small signals and aligned
// with the clean path, a head bump and even harmonics when driven, a 20 ms fade in and out,
// and an exact return to the clean signal once it is off.

#include "DeckRender.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <ostream>
#include <string>

namespace bvx::test
{
namespace
{

TapeDeck::Settings driven (float drive)
{
    TapeDeck::Settings s;
    s.drive = drive;
    return s;
}

// Least-squares gain of out against the input delayed by the deck's 23 samples, and the
// residual relative to the input: a misaligned or coloured path leaves a large residual.
struct Fit
{
    double gainDb, residual;
};

Fit fitAgainstDelayedInput (const std::vector<float>& in, const std::vector<float>& out, int from)
{
    double cross = 0.0, energy = 0.0;
    for (size_t i = static_cast<size_t> (from); i < out.size(); ++i)
    {
        const double x = in[i - fixedDelay];
        cross += out[i] * x;
        energy += x * x;
    }
    const double gain = cross / energy;
    double error = 0.0;
    for (size_t i = static_cast<size_t> (from); i < out.size(); ++i)
    {
        const double e = out[i] - gain * in[i - fixedDelay];
        error += e * e;
    }
    return { 20.0 * std::log10 (std::abs (gain)), std::sqrt (error / energy) };
}

// Amplitude of one frequency over a whole number of its periods.
double amplitudeAt (const std::vector<float>& x, int from, int count, double freqHz)
{
    double re = 0.0, im = 0.0;
    for (int i = 0; i < count; ++i)
    {
        const double phase = 2.0 * std::numbers::pi * freqHz * i / testSampleRate;
        re += x[static_cast<size_t> (from + i)] * std::cos (phase);
        im += x[static_cast<size_t> (from + i)] * std::sin (phase);
    }
    return 2.0 * std::sqrt (re * re + im * im) / count;
}

struct SmallSignal
{
    std::string name;
    float drive;
    double freqHz;
    double expectedDb, toleranceDb;
    double maxResidual;
};

// Test names in failure messages instead of byte dumps.
std::ostream& operator<< (std::ostream& os, const SmallSignal& c)
{
    return os << c.name;
}

class SaturationSmallSignal : public ::testing::TestWithParam<SmallSignal>
{
};

TEST_P (SaturationSmallSignal, KeepsLevelAndAlignmentApartFromTheHeadBump)
{
    const auto& c = GetParam();
    auto deck = preparedDeck (driven (c.drive));
    const auto in = cskl::test::sine (48000, c.freqHz, testSampleRate, 0.001f);
    const auto out = renderMono (*deck, in);
    const auto fit = fitAgainstDelayedInput (in, out, 24000);
    EXPECT_NEAR (fit.gainDb, c.expectedDb, c.toleranceDb);
    EXPECT_LT (fit.residual, c.maxResidual);
}

INSTANTIATE_TEST_SUITE_P (
    TapeDeck, SaturationSmallSignal,
    ::testing::Values (
        // Barely driven, the stage rebuilds the signal 23 samples later within the half-band ripple.
        SmallSignal { "AlmostNoDrive200Hz", 0.0006f, 200.0, 0.0, 0.01, 1e-3 },
        SmallSignal { "AlmostNoDrive1kHz", 0.0006f, 1000.0, 0.0, 0.01, 1e-3 },
        SmallSignal { "AlmostNoDrive15kHz", 0.0006f, 15000.0, 0.0, 0.01, 1e-3 },
        // Fully driven: +2.5 dB head bump at 90 Hz, unchanged level well above it.
        SmallSignal { "FullDriveHeadBump90Hz", 1.0f, 90.0, 2.5, 0.05, 0.02 },
        SmallSignal { "FullDrive5kHz", 1.0f, 5000.0, 0.0, 0.05, 0.02 }),
    [] (const auto& info) { return info.param.name; });

TEST (TapeDeckSaturation, DriveAddsEvenHarmonics)
{
    const double f = 750.0; // 64 samples per period
    const auto in = cskl::test::sine (48000, f, testSampleRate, 0.3f);
    const int from = 24000, count = 19200;

    auto clean = preparedDeck (driven (0.0f));
    const auto cleanOut = renderMono (*clean, in);
    auto hot = preparedDeck (driven (1.0f));
    const auto hotOut = renderMono (*hot, in);

    const double cleanRatio = amplitudeAt (cleanOut, from, count, 2 * f) / amplitudeAt (cleanOut, from, count, f);
    const double hotRatio = amplitudeAt (hotOut, from, count, 2 * f) / amplitudeAt (hotOut, from, count, f);
    EXPECT_LT (cleanRatio, 1e-5);
    EXPECT_GT (hotRatio, 0.03); // the asymmetric curve: a second harmonic above -30 dB
    EXPECT_TRUE (cskl::test::allFinite (hotOut.data(), static_cast<int> (hotOut.size())));
}

// The deviation of out from the clean delayed signal, as an rms over [from, from + count).
double deviationRms (const std::vector<float>& in, const std::vector<float>& out, int from, int count)
{
    double sum = 0.0;
    for (int i = from; i < from + count; ++i)
    {
        const double e = out[static_cast<size_t> (i)] - in[static_cast<size_t> (i - fixedDelay)];
        sum += e * e;
    }
    return std::sqrt (sum / count);
}

TEST (TapeDeckSaturation, FadesInOver20msAndBackOutToTheExactCleanSignal)
{
    const int switchOn = samplesForMs (100);
    const int switchOff = samplesForMs (600);
    const int n = samplesForMs (1000);
    const auto in = cskl::test::sine (n, 440.0, testSampleRate, 0.5f);

    // The reference runs the stage from the start at the same drive.
    constexpr float drive = 0.0006f; // just above the 0.0005 switch-on point
    auto reference = preparedDeck (driven (drive));
    const auto full = renderMono (*reference, in, 64);

    auto deck = preparedDeck (driven (0.0f));
    StereoSignal out { std::vector<float> (in.size(), 0.0f), std::vector<float> (in.size(), 0.0f) };
    renderRange (*deck, DeckPath::mono, in, {}, out, 0, switchOn, 64);
    deck->settings.drive = drive;
    renderRange (*deck, DeckPath::mono, in, {}, out, switchOn, switchOff, 64);
    deck->settings.drive = 0.0f;
    renderRange (*deck, DeckPath::mono, in, {}, out, switchOff, n, 64);
    const auto& y = out.left;

    // Before: exactly clean.
    EXPECT_EQ (deviationRms (in, y, fixedDelay, switchOn - fixedDelay), 0.0);

    // The fade-in follows 1 - exp (-t / 20 ms): small after 1 ms, 63 % at 20 ms, complete later.
    const int window = samplesForMs (2);
    const auto fraction = [&] (int at) {
        return deviationRms (in, y, at - window / 2, window) / deviationRms (in, full, at - window / 2, window);
    };
    // No step: the stage restarts from empty histories, so a hard switch would drop the
    // output towards zero for a few samples; faded, the first millisecond barely moves.
    float firstMs = 0.0f;
    for (int i = switchOn; i < switchOn + samplesForMs (1); ++i)
        firstMs = std::max (firstMs, std::abs (y[static_cast<size_t> (i)] - in[static_cast<size_t> (i - fixedDelay)]));
    EXPECT_LT (firstMs, 0.05f * 0.5f);
    EXPECT_NEAR (fraction (switchOn + samplesForMs (20)), 1.0 - std::exp (-1.0), 0.05);
    EXPECT_NEAR (fraction (switchOn + samplesForMs (60)), 1.0 - std::exp (-3.0), 0.03);
    EXPECT_NEAR (fraction (switchOff - samplesForMs (10)), 1.0, 0.01);

    // The fade-out mirrors it...
    EXPECT_NEAR (fraction (switchOff + samplesForMs (20)), std::exp (-1.0), 0.05);
    // ...and once the enable has decayed below 0.0001 (about 185 ms) the stage is bypassed:
    // the output is again the input delayed by exactly 23 samples.
    const int bypassed = switchOff + samplesForMs (200);
    EXPECT_EQ (deviationRms (in, y, bypassed, n - bypassed), 0.0);
}

TEST (TapeDeckSaturation, DriveAtTheThresholdStaysBypassed)
{
    for (float drive : { 0.0005f, 0.0f, -1.0f })
    {
        auto deck = preparedDeck (driven (drive));
        const auto in = cskl::test::noise (9600, 8);
        const auto out = renderMono (*deck, in);
        EXPECT_EQ (deviationRms (in, out, fixedDelay, 9600 - fixedDelay), 0.0) << "drive " << drive;
    }
}

TEST (TapeDeckSaturation, DriveChangeBelowOneTenThousandthChangesNothing)
{
    const auto in = cskl::test::noise (24000, 9, 0.8f);
    auto steady = preparedDeck (driven (0.5f));
    const auto expected = renderMono (*steady, in, 128);

    auto nudged = preparedDeck (driven (0.5f));
    StereoSignal out { std::vector<float> (in.size(), 0.0f), std::vector<float> (in.size(), 0.0f) };
    renderRange (*nudged, DeckPath::mono, in, {}, out, 0, 12032, 128);
    nudged->settings.drive = 0.50009f;
    renderRange (*nudged, DeckPath::mono, in, {}, out, 12032, 24000, 128);
    EXPECT_EQ (out.left, expected);
}

TEST (TapeDeckSaturation, ReenabledStageStartsFromSilenceNotStaleSamples)
{
    // Loud noise through the stage, then silence long enough for the stage to switch off and
    // the delay line to empty; switching the drive back on must not replay old samples.
    const int loud = samplesForMs (300);
    const int quiet = samplesForMs (700);
    auto in = cskl::test::noise (loud, 4, 1.0f);
    in.resize (static_cast<size_t> (loud + quiet + samplesForMs (100)), 0.0f);

    auto deck = preparedDeck (driven (1.0f));
    StereoSignal out { std::vector<float> (in.size(), 0.0f), std::vector<float> (in.size(), 0.0f) };
    renderRange (*deck, DeckPath::mono, in, {}, out, 0, loud, 100);
    deck->settings.drive = 0.0f;
    renderRange (*deck, DeckPath::mono, in, {}, out, loud, loud + quiet, 100);
    deck->settings.drive = 1.0f;
    renderRange (*deck, DeckPath::mono, in, {}, out, loud + quiet, static_cast<int> (in.size()), 100);

    EXPECT_EQ (cskl::test::peak (out.left.data() + loud + quiet, samplesForMs (100)), 0.0f);
}

} // namespace
} // namespace bvx::test
