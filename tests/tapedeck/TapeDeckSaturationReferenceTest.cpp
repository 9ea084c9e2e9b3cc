// The whole saturation stage sample by sample against the plain reference deck over a drive
// sweep: the oversampled curve, the low-pass that softens only the added distortion, whose corner
// falls from 9 kHz to 4.5 kHz as the drive rises, and the head bump, faded in and out by the
// stage's enable. The drive is held at several values and then moved every block, so the curve
// and both filters are followed as they are redesigned with their states running on.

#include "DeckRender.h"
#include "ReferenceTapeDeck.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ostream>
#include <string>
#include <vector>

namespace bvx::test
{
namespace
{

enum class Signal { noise, sweep };

struct SweepCase
{
    std::string name;
    Signal signal;
    double sampleRate;
    float wholeBand; // the bound on the whole difference
};

// Test names in failure messages instead of byte dumps.
std::ostream& operator<< (std::ostream& os, const SweepCase& c)
{
    return os << c.name;
}

// The drives held in turn, a fifth of a second each, from the stage switched off to full drive.
constexpr float heldDrives[] = { 0.0f, 0.1f, 0.25f, 0.5f, 0.75f, 1.0f };

class SaturationAgainstReference : public ::testing::TestWithParam<SweepCase>
{
};

TEST_P (SaturationAgainstReference, FollowsThePlainStageOverADriveSweep)
{
    const auto& c = GetParam();
    const int held = static_cast<int> (0.2 * c.sampleRate);
    const int heldEnd = held * static_cast<int> (std::size (heldDrives));
    // Then from full drive down to 0 in 0.4 s, a new drive every block, and on until the stage
    // has faded out and is bypassed.
    const int ramp = static_cast<int> (0.4 * c.sampleRate);
    const int n = heldEnd + ramp + held;

    // The sweep starts again for every stretch, so each drive meets the whole band.
    std::vector<float> in;
    if (c.signal == Signal::noise)
        in = cskl::test::noise (n, 77, 0.5f);
    else
        while (static_cast<int> (in.size()) < n)
        {
            const auto once = cskl::test::sweep (held, 30.0, 0.45 * c.sampleRate, c.sampleRate, 0.5f);
            in.insert (in.end(), once.begin(), once.end());
        }
    in.resize (static_cast<size_t> (n));

    TapeDeck::Settings deckSettings;
    auto deck = preparedDeck (deckSettings, 1, c.sampleRate);
    reference::ReferenceTapeDeck plain;
    plain.updateFilters();
    plain.prepare (c.sampleRate, 1);

    std::vector<float> out (static_cast<size_t> (n), 0.0f), expected = out;
    constexpr int blockSize = 331; // across the deck's chunks
    for (int start = 0; start < n; start += blockSize)
    {
        const int count = std::min (blockSize, n - start);
        float drive = 0.0f;
        if (start < heldEnd)
            drive = heldDrives[start / held];
        else if (start < heldEnd + ramp)
            drive = 1.0f - static_cast<float> (start - heldEnd) / static_cast<float> (ramp);
        deck->settings.drive = drive;
        plain.settings.drive = drive;
        deck->updateFilters();
        plain.updateFilters();
        deck->process (in.data() + start, nullptr, out.data() + start, nullptr, count);
        plain.process (in.data() + start, nullptr, expected.data() + start, nullptr, count);
    }

    // Each stretch on its own, so that a failure names the drive. The head bump's recursion at
    // 90 Hz magnifies float rounding (the reference's tanh and sums against the deck's own) to a
    // few 1e-5 at 48 kHz and about 2e-4 at 96 kHz, all of it low; above 1 kHz the two stay within
    // 5e-6. There the emphasis corner moved by half a percent, or its Q by one, differs by 2e-4 at
    // a tenth of the drive and 2e-3 at full drive.
    std::vector<float> difference (static_cast<size_t> (n)), treble (static_cast<size_t> (n));
    reference::Filter aboveOneKilohertz;
    aboveOneKilohertz.design (true, 1000.0, 5.0, c.sampleRate);
    for (size_t k = 0; k < difference.size(); ++k)
    {
        difference[k] = out[k] - expected[k];
        treble[k] = aboveOneKilohertz.run (difference[k]);
    }
    const auto largestIn = [] (const std::vector<float>& x, int from, int to) {
        float largest = 0.0f;
        for (int i = from; i < to; ++i)
            largest = std::max (largest, std::abs (x[static_cast<size_t> (i)]));
        return largest;
    };
    const auto compare = [&] (int from, int to, const std::string& what) {
        const float whole = largestIn (difference, from, to), high = largestIn (treble, from, to);
        EXPECT_LT (whole, c.wholeBand) << what;
        EXPECT_LT (high, 1e-5f) << what << " above 1 kHz";
        RecordProperty (what, std::to_string (whole) + " " + std::to_string (high));
    };
    for (size_t k = 0; k < std::size (heldDrives); ++k)
        compare (static_cast<int> (k) * held, static_cast<int> (k + 1) * held, "drive " + std::to_string (heldDrives[k]));
    compare (heldEnd, heldEnd + ramp, "drive falling every block");
    compare (heldEnd + ramp, n, "fading out");

    // The stage did colour the signal: the comparison is not of two clean paths.
    float coloured = 0.0f;
    for (int i = held + fixedDelay; i < heldEnd; ++i)
        coloured = std::max (coloured, std::abs (out[static_cast<size_t> (i)] - in[static_cast<size_t> (i - fixedDelay)]));
    EXPECT_GT (coloured, 0.1f);
}

INSTANTIATE_TEST_SUITE_P (TapeDeck, SaturationAgainstReference,
                          ::testing::Values (SweepCase { "NoiseAt44100", Signal::noise, 44100.0, 1e-4f },
                                             SweepCase { "SineSweepAt44100", Signal::sweep, 44100.0, 1e-4f },
                                             SweepCase { "NoiseAt48000", Signal::noise, 48000.0, 1e-4f },
                                             SweepCase { "SineSweepAt48000", Signal::sweep, 48000.0, 1e-4f },
                                             SweepCase { "NoiseAt96000", Signal::noise, 96000.0, 4e-4f },
                                             SweepCase { "SineSweepAt96000", Signal::sweep, 96000.0, 4e-4f }),
                          [] (const auto& info) { return info.param.name; });

} // namespace
} // namespace bvx::test
