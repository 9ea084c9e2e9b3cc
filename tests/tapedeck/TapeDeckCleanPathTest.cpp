// With no modulation and no drive the deck is a pure delay of 23 samples (plus the nominal
// delay) times its gain, on each of its three paths.

#include "DeckRender.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>

namespace bvx::test
{
namespace
{

// Plays noise through a deck with no modulation or drive and checks each output sample against a
// shifted, scaled copy of the input. Each table row pairs the settings and path with the gains
// they should give, so a new case needs a row and no new code. The parameterised test copies a row
// into the deck's settings, renders in blocks, then compares sample by sample. A separate test
// covers mixing into buffers that already hold signal.
struct CleanCase
{
    std::string name;
    DeckPath path;
    float delayMs;
    float levelDb;
    bool invert;
    float pan;
    bool mute;
    float gainLeft;  // expected gain of the left output against the (left) input
    float gainRight; // expected gain of the right output (unused on the mono path)
};

// Test names in failure messages instead of byte dumps.
std::ostream& operator<< (std::ostream& os, const CleanCase& c)
{
    return os << c.name;
}

// 10^(-6 / 20) = 0.501, 1 / sqrt (2) = 0.707 and sqrt (2) = 1.414. The stereo balance is unity at
// centre, so its near side rises to 1.414 at the ends, while mono to stereo goes from 0.707 at
// centre to 1.
constexpr float minus6dB = 0.50118723f;
constexpr float equalPower = 0.70710677f;
constexpr float nearSide = 1.41421354f;

// Gains of exactly 0 and 1 must come out bit-exact, except the stereo balance law at the
// ends, whose cos (pi / 2) in single precision leaves the far side at about -144 dB.
float toleranceFor (const CleanCase& c, float gain)
{
    const bool exactGain = gain == 0.0f || gain == 1.0f;
    const bool balanceAtEnd = c.path == DeckPath::stereo && c.pan != 0.0f;
    // The far side's -144 dB is about 6e-8 of the input, well inside 2e-6 but not zero.
    return exactGain && ! balanceAtEnd ? 0.0f : 2e-6f;
}

class CleanPath : public ::testing::TestWithParam<CleanCase>
{
};

TEST_P (CleanPath, OutputIsInputDelayedBy23SamplesPlusNominalDelayTimesGain)
{
    const auto& c = GetParam();
    TapeDeck::Settings s;
    s.delayMs = c.delayMs;
    s.levelDb = c.levelDb;
    s.invert = c.invert;
    s.pan = c.pan;
    s.mute = c.mute;
    // The settings go in at preparation because the comparison starts at sample 0, which leaves no
    // time for the 20 ms gain smoother to glide.
    auto deck = preparedDeck (s);

    const int n = 9000;
    const auto inL = cskl::test::noise (n, 11);
    const auto inR = cskl::test::noise (n, 12);
    const auto out = render (*deck, c.path, inL, inR, 100);

    // At 48 samples per ms, 2.5 ms gives 120 + 23 = 143 samples.
    const int delay = fixedDelay + static_cast<int> (std::lround (c.delayMs * 48.0f));
    // Mono to stereo must feed both outputs from the left input, so different noise in inR would
    // show up as an error.
    const auto& sourceR = c.path == DeckPath::stereo ? inR : inL;

    for (int i = 0; i < n; ++i)
    {
        // Until the delay has passed, the expected output is silence.
        const float l = i >= delay ? inL[static_cast<size_t> (i - delay)] : 0.0f;
        const float r = i >= delay ? sourceR[static_cast<size_t> (i - delay)] : 0.0f;
        const float gotL = out.left[static_cast<size_t> (i)];
        const float gotR = out.right[static_cast<size_t> (i)];

        ASSERT_NEAR (gotL, c.gainLeft * l, toleranceFor (c, c.gainLeft)) << "left, sample " << i;
        if (c.path == DeckPath::mono)
            ASSERT_EQ (gotR, 0.0f) << "the mono path wrote the right channel";
        else
            ASSERT_NEAR (gotR, c.gainRight * r, toleranceFor (c, c.gainRight)) << "right, sample " << i;
    }
}

// Almost hard right expects exactly 0 and 1, so a pan of 0.999995 must act as fully right.
// Likewise -59.9 dB must give true silence, not a gain of about 0.001.
INSTANTIATE_TEST_SUITE_P (
    TapeDeck, CleanPath,
    ::testing::Values (
        CleanCase { "StereoCentreUnity", DeckPath::stereo, 0.0f, 0.0f, false, 0.0f, false, 1.0f, 1.0f },
        CleanCase { "StereoInvertMinus6dB", DeckPath::stereo, 0.0f, -6.0f, true, 0.0f, false, -minus6dB, -minus6dB },
        CleanCase { "StereoNominalDelay10ms", DeckPath::stereo, 10.0f, 0.0f, false, 0.0f, false, 1.0f, 1.0f },
        CleanCase { "StereoBalanceHardLeft", DeckPath::stereo, 0.0f, 0.0f, false, -1.0f, false, nearSide, 0.0f },
        CleanCase { "StereoBalanceHardRight", DeckPath::stereo, 0.0f, 0.0f, false, 1.0f, false, 0.0f, nearSide },
        CleanCase { "StereoLevelAtSilenceFloor", DeckPath::stereo, 0.0f, -59.9f, false, 0.0f, false, 0.0f, 0.0f },
        CleanCase { "StereoMutedAndInverted", DeckPath::stereo, 0.0f, 0.0f, true, 0.0f, true, 0.0f, 0.0f },
        CleanCase { "MonoToStereoCentre", DeckPath::monoToStereo, 0.0f, 0.0f, false, 0.0f, false, equalPower, equalPower },
        CleanCase { "MonoToStereoHardLeft", DeckPath::monoToStereo, 0.0f, 0.0f, false, -1.0f, false, 1.0f, 0.0f },
        CleanCase { "MonoToStereoHardRight", DeckPath::monoToStereo, 0.0f, 0.0f, false, 1.0f, false, 0.0f, 1.0f },
        CleanCase { "MonoToStereoAlmostHardRight", DeckPath::monoToStereo, 0.0f, 0.0f, false, 0.999995f, false, 0.0f, 1.0f },
        CleanCase { "MonoToStereoDelay2500us", DeckPath::monoToStereo, 2.5f, 0.0f, false, -1.0f, false, 1.0f, 0.0f },
        CleanCase { "MonoUnity", DeckPath::mono, 0.0f, 0.0f, false, 0.0f, false, 1.0f, 0.0f },
        CleanCase { "MonoMinus6dB", DeckPath::mono, 0.0f, -6.0f, false, 0.0f, false, minus6dB, 0.0f },
        CleanCase { "MonoToStereoMuted", DeckPath::monoToStereo, 0.0f, 0.0f, false, 0.0f, true, 0.0f, 0.0f },
        CleanCase { "MonoMuted", DeckPath::mono, 0.0f, 0.0f, false, 0.0f, true, 0.0f, 0.0f },
        CleanCase { "MonoBelowSilenceFloor", DeckPath::mono, 0.0f, -80.0f, false, 0.0f, false, 0.0f, 0.0f }),
    [] (const auto& info) { return info.param.name; });

TEST (TapeDeckCleanPath, AddsIntoTheOutputInsteadOfOverwriting)
{
    auto deck = preparedDeck ({});
    const auto in = cskl::test::impulse (64, 0, 1.0f);
    std::vector<float> outL (64, 0.25f), outR (64, -0.25f);
    deck->process (in.data(), in.data(), outL.data(), outR.data(), 64);
    for (int i = 0; i < 64; ++i)
    {
        // The impulse lands on the preset values at sample 23: 0.25 + 1 = 1.25 and -0.25 + 1 =
        // 0.75. These are exact in binary, so equality is a fair test.
        EXPECT_EQ (outL[static_cast<size_t> (i)], i == fixedDelay ? 1.25f : 0.25f);
        EXPECT_EQ (outR[static_cast<size_t> (i)], i == fixedDelay ? 0.75f : -0.25f);
    }
}

} // namespace
} // namespace bvx::test
