// Randomness is repeatable: a deck's wow, flutter and random LFO depend only on its seed, so
// a reset replays a passage bit for bit and differently seeded decks never move in lockstep.

#include "DeckRender.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace bvx::test
{
namespace
{

struct RandomSource
{
    std::string name;
    TapeDeck::Settings settings;
};

// Test names in failure messages instead of byte dumps.
std::ostream& operator<< (std::ostream& os, const RandomSource& c)
{
    return os << c.name;
}

TapeDeck::Settings source (float wow, float flutter, float randomDepthMs)
{
    TapeDeck::Settings s;
    s.delayMs = 20.0f;
    s.wow = wow;
    s.flutter = flutter;
    s.depthMs = randomDepthMs;
    s.rateHz = 4.0f;
    s.shape = TapeDeck::random;
    s.spread = 1.0f;
    s.drive = 0.6f;
    return s;
}

StereoSignal renderSecond (TapeDeck& deck)
{
    const auto inL = cskl::test::noise (48000, 21);
    const auto inR = cskl::test::noise (48000, 22);
    return renderStereo (deck, inL, inR, 256);
}

class Seeding : public ::testing::TestWithParam<RandomSource>
{
};

TEST_P (Seeding, ResetReplaysTheSameOutputBitForBit)
{
    auto deck = preparedDeck (GetParam().settings, 4097);
    const auto first = renderSecond (*deck);
    deck->reset();
    const auto again = renderSecond (*deck);
    EXPECT_EQ (first.left, again.left);
    EXPECT_EQ (first.right, again.right);

    auto twin = preparedDeck (GetParam().settings, 4097);
    EXPECT_EQ (renderSecond (*twin).left, first.left);
}

TEST_P (Seeding, DifferentSeedsGiveDifferentOutput)
{
    auto a = preparedDeck (GetParam().settings, 8194);
    auto b = preparedDeck (GetParam().settings, 12291);
    const auto outA = renderSecond (*a);
    const auto outB = renderSecond (*b);

    for (auto channel : { &StereoSignal::left, &StereoSignal::right })
    {
        const auto& x = outA.*channel;
        const auto& y = outB.*channel;
        std::vector<float> difference (x.size());
        for (size_t i = 0; i < x.size(); ++i)
            difference[i] = x[i] - y[i];
        // Clearly audible as two different takes, not just rounding.
        EXPECT_GT (cskl::test::rms (difference.data(), static_cast<int> (difference.size())), 0.01);
    }
}

INSTANTIATE_TEST_SUITE_P (TapeDeck, Seeding,
                          ::testing::Values (RandomSource { "Wow", source (1.0f, 0.0f, 0.0f) },
                                             RandomSource { "Flutter", source (0.0f, 1.0f, 0.0f) },
                                             RandomSource { "RandomLfo", source (0.0f, 0.0f, 3.0f) },
                                             RandomSource { "All", source (1.0f, 1.0f, 3.0f) }),
                          [] (const auto& info) { return info.param.name; });

TEST (TapeDeckSeeding, ModulationRunsOnWhileItsAmountIsZero)
{
    // One deck has wow, flutter and random-LFO depth at exactly 0, the other at an amount
    // too small to move a 20 ms delay by a float step; both then turn them fully up. The
    // generators must have moved on identically meanwhile: a source at 0 keeps its place
    // in the sequence, so turning it up later sounds the same as on a deck where it ran.
    const auto withAmounts = [] (float amount) {
        auto s = source (amount, amount, amount);
        s.drive = 0.0f;
        return s;
    };
    auto off = preparedDeck (withAmounts (0.0f), 4097);
    auto tiny = preparedDeck (withAmounts (1.0e-30f), 4097);

    const auto inL = cskl::test::noise (96000, 41);
    const auto inR = cskl::test::noise (96000, 42);
    StereoSignal a { std::vector<float> (inL.size(), 0.0f), std::vector<float> (inL.size(), 0.0f) };
    StereoSignal b = a;
    renderRange (*off, DeckPath::stereo, inL, inR, a, 0, 48000, 300);
    renderRange (*tiny, DeckPath::stereo, inL, inR, b, 0, 48000, 300);
    off->settings = tiny->settings = withAmounts (1.0f);
    renderRange (*off, DeckPath::stereo, inL, inR, a, 48000, 96000, 300);
    renderRange (*tiny, DeckPath::stereo, inL, inR, b, 48000, 96000, 300);

    EXPECT_EQ (a.left, b.left);
    EXPECT_EQ (a.right, b.right);
    EXPECT_GT (cskl::test::peak (a.left.data() + 48000, 48000), 0.5f);
}

} // namespace
} // namespace bvx::test
