// The space reverb: its amount lands on the anchor rooms exactly, is silent at 0, rings for the
// rooms' decay times, and turns a mono send into a wide stereo return without allocating.

#include "Measure.h"

#include "dravenne/dsp/Space.h"

#include "support/AllocationGuard.h"
#include "support/ReverbTime.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>

namespace dvn::test
{
namespace
{

using Row = Space::shape::Row;

// Compares with == and no tolerance, so interpolation that ends a rounding step away from an
// anchor counts as a difference. A field added to Row is checked only once it is added here.
bool sameRow(const Row& a, const Row& b)
{
    return a.predelayMs == b.predelayMs && a.reflectionLevel == b.reflectionLevel
           && a.reflectionTimeScale == b.reflectionTimeScale && a.networkSize == b.networkSize
           && a.decaySeconds == b.decaySeconds && a.networkDampingHz == b.networkDampingHz
           && a.inputHighPassHz == b.inputHighPassHz && a.modulationFactor == b.modulationFactor;
}

struct Return
{
    std::vector<float> left, right;
};

// A space settled at `amount` (snapped, as after preparation at that amount, then glided).
std::unique_ptr<Space> spaceAt(float amount)
{
    auto space = std::make_unique<Space>();
    space->prepare(rate);
    space->ramp.setTarget(amount);
    // 561 calls of 256 make 143616 samples of silence; the output is discarded.
    std::vector<float> silence(256, 0.0f), l(256), r(256);
    for (int i = 0; i < 48000 / 256 * 3; ++i) // past the glides of the size and predelay
        space->process(silence.data(), l.data(), r.data(), 256);
    return space;
}

// `block` must be positive or the loop would not advance. The last call takes whatever remains.
Return render(Space& space, const std::vector<float>& send, int block = 256)
{
    Return out { std::vector<float>(send.size()), std::vector<float>(send.size()) };
    const int n = static_cast<int>(send.size());
    for (int start = 0; start < n; start += block)
        space.process(send.data() + start, out.left.data() + start, out.right.data() + start, std::min(block, n - start));
    return out;
}

// Besides the three anchors, the ends 0 and 1 are checked: outside 0.12..0.66 the nearest row must
// hold unchanged, not be extrapolated.
TEST(Space, AnchorAmountsReproduceTheirRowsExactly)
{
    const auto& an = Space::shape::an;
    EXPECT_TRUE(sameRow(Space::shape::anchors(0.12f), an[0]));
    EXPECT_TRUE(sameRow(Space::shape::anchors(0.4f), an[1]));
    EXPECT_TRUE(sameRow(Space::shape::anchors(0.66f), an[2]));
    EXPECT_TRUE(sameRow(Space::shape::anchors(0.0f), an[0]));
    EXPECT_TRUE(sameRow(Space::shape::anchors(1.0f), an[2]));

    // Halfway between two anchors the smoothstep is at one half.
    const Row mid = Space::shape::anchors(0.26f);
    // The expected values are 0.875 s and 7 ms. A small tolerance is needed here because 0.26f is
    // not exactly midway between the float anchors.
    EXPECT_NEAR(mid.decaySeconds, (0.55f + 1.2f) / 2.0f, 1e-5f);
    EXPECT_NEAR(mid.predelayMs, 7.0f, 1e-5f);
}

TEST(Space, AmountZeroIsSilentWhileTheLinesRun)
{
    Space space;
    space.prepare(rate);
    // Exact zeros, because the noise below does run through the lines and just the gains keep it
    // out of the output.
    EXPECT_EQ(space.networkGain(), 0.0f);
    EXPECT_EQ(space.plateGain(), 0.0f);
    EXPECT_EQ(space.reflectionGain(), 0.0f);
    const auto out = render(space, cskl::test::noise(48000, 9, 0.8f));
    EXPECT_EQ(cskl::test::peak(out.left.data(), 48000), 0.0f);
    EXPECT_EQ(cskl::test::peak(out.right.data(), 48000), 0.0f);
}

TEST(Space, LevelFadesInOverTheFirstHundredth)
{
    // At 0.005 the level is half of what the level table gives there: U = -40 + (0.005 / 0.03) x 23 dB.
    Space space;
    space.prepare(rate);
    // Snapping derives the gains directly, so they can be read without rendering first.
    space.apply(0.005f, true);
    const double u = -40.0 + 0.005 / 0.03 * 23.0;
    const double g = 0.5 * std::pow(10.0, u / 20.0);
    // Below 0.12 the smallest anchor holds, hence its 0.85 and 0.55, with the corrections of -4.8
    // and -8.4 dB. g is about 0.0078, so the reflection gain comes to roughly 0.0038.
    EXPECT_NEAR(space.reflectionGain(), 0.85 * std::pow(10.0, -4.8 / 20.0) * g, 1e-6);
    EXPECT_NEAR(space.networkGain(), std::pow(10.0, -8.4 / 20.0) * g / std::sqrt(0.55), 1e-6);
    EXPECT_EQ(space.plateGain(), 0.0f);
}

TEST(Space, LargeAmountsAreThePlateAlone)
{
    for (const float amount : { 0.88f, 0.95f, 1.0f })
    {
        Space space;
        space.prepare(rate);
        space.apply(amount, true);
        // Near zero, not equal: the cosine of a rounded pi / 2 is a tiny nonzero number, and 0.88f
        // lies just under the 0.88 where the hand-over ends.
        EXPECT_NEAR(space.networkGain(), 0.0f, 1e-7f) << amount;
        EXPECT_NEAR(space.reflectionGain(), 0.0f, 1e-7f) << amount;
        EXPECT_GT(space.plateGain(), 0.1f) << amount;
    }
    Space space;
    space.prepare(rate);
    space.apply(1.0f, true);
    // About 0.239: the plate's own 0.45 at the level table's last entry.
    EXPECT_NEAR(space.plateGain(), 0.45 * std::pow(10.0, -5.5 / 20.0), 1e-6);
}

struct DecayCase
{
    float amount;
    double seconds;
};

class SpaceDecay : public ::testing::TestWithParam<DecayCase>
{
};

TEST_P(SpaceDecay, RoomRingsForItsDecayTime)
{
    const auto c = GetParam();
    auto space = spaceAt(c.amount);
    // The render lasts 2.5 decay times, 1.375 s for the smallest room, so a tail falling at the
    // expected rate has time to pass -60 dB.
    const auto out = render(*space, cskl::test::impulse(static_cast<int>(c.seconds * 2.5 * rate)));
    // The ratio lets one tolerance of 15 percent serve every room: for 2.3 s it accepts about 1.96
    // to 2.65 s. The low band is measured because damping makes the highs fade sooner.
    EXPECT_NEAR(cskl::test::lowBandReverbTime(out.left, out.right, rate) / c.seconds, 1.0, 0.15) << c.amount;
}

INSTANTIATE_TEST_SUITE_P(AnchorRooms, SpaceDecay,
                         ::testing::Values(DecayCase { 0.12f, 0.55 }, DecayCase { 0.4f, 1.2 }, DecayCase { 0.66f, 2.3 }));

TEST(Space, MonoSendBecomesAWideStereoReturn)
{
    for (const float amount : { 0.3f, 0.66f, 1.0f })
    {
        auto space = spaceAt(amount);
        const auto out = render(*space, cskl::test::noise(2 * 48000, 21, 0.5f));
        double lr = 0, ll = 0, rr = 0;
        // Skips the first second, while the reverb is still building up.
        for (std::size_t i = 48000; i < out.left.size(); ++i)
        {
            lr += static_cast<double>(out.left[i]) * out.right[i];
            ll += static_cast<double>(out.left[i]) * out.left[i];
            rr += static_cast<double>(out.right[i]) * out.right[i];
        }
        EXPECT_GT(ll, 0.0);
        EXPECT_NEAR(10.0 * std::log10(ll / rr), 0.0, 2.0) << amount; // balanced
        // Normalised correlation, taken as a magnitude so that an inverted copy of one side would
        // fail as well as an equal one.
        EXPECT_LT(std::abs(lr) / std::sqrt(ll * rr), 0.5) << amount;  // but not the same signal
    }
}

TEST(Space, RenderingAllocatesNothingAndStaysFinite)
{
    auto space = spaceAt(0.5f);
    space->ramp.setTarget(0.9f); // coefficients are derived while it renders
    // The buffers are made before the guard starts, so their own allocations are not counted.
    std::vector<float> send = cskl::test::noise(4096, 5, 1.0f), left(4096), right(4096);
    {
        cskl::test::AllocationGuard guard;
        // 97 does not divide 4096, so the calls end unevenly and the last one has 22 samples.
        for (int start = 0; start < 4096; start += 97)
            space->process(send.data() + start, left.data() + start, right.data() + start, std::min(97, 4096 - start));
        space->reset();
        EXPECT_EQ(guard.allocations(), 0u);
    }
    EXPECT_TRUE(cskl::test::allFinite(left.data(), 4096));
    EXPECT_TRUE(cskl::test::allFinite(right.data(), 4096));
}

TEST(Space, ResetSilencesTheTail)
{
    // At 0.8 the hand-over is under way, so room, plate and reflections are all audible and a
    // remainder in any of them would show.
    auto space = spaceAt(0.8f);
    render(*space, cskl::test::noise(48000, 3, 0.8f));
    space->reset();
    const auto out = render(*space, cskl::test::silence(4800));
    EXPECT_EQ(cskl::test::peak(out.left.data(), 4800), 0.0f);
    EXPECT_EQ(cskl::test::peak(out.right.data(), 4800), 0.0f);
}

} // namespace
} // namespace dvn::test
