// The whole finishing chain as the processor drives it: transparent at its neutral settings, the
// echo on time, the compressor's reading as its curve gives it (also with the mix at 0), the same
// output for any split into sub-blocks, silence for non-finite input, no heap use.

#include "Measure.h"

#include "dravenne/dsp/Chain.h"

#include "support/AllocationGuard.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>
#include <random>

namespace dvn::test
{
namespace
{

// Both channels need the same length: the render helper counts the left one and forms pointers
// into the right one even in mono.
struct Stereo
{
    std::vector<float> left, right;
};

// No stage is at 0 and no mix at 1, so none of them sits at its neutral value.
Settings allStagesActive()
{
    Settings s;
    s.tone = -0.4f;
    s.drive = 0.6f;
    s.compressor = 0.7f;
    s.chorus = 0.5f;
    s.doubleAmount = 0.6f;
    s.echo = 0.4f;
    s.space = 0.7f;
    s.compressorMix = 0.8f;
    s.echoMix = 0.7f;
    s.spaceMix = 0.9f;
    return s;
}

// The glides may still be on their way to these settings after the reset, so tests that need them
// at rest render some signal first.
std::unique_ptr<Chain> preparedChain(const Settings& s)
{
    auto chain = std::make_unique<Chain>();
    chain->prepare(rate);
    chain->set(s);
    chain->reset();
    return chain;
}

// Host blocks of `block` samples through process (sub-blocks of 256 inside).
void renderHostBlocks(Chain& chain, Stereo& io, int block, bool stereo = true)
{
    // The last block is cut to what remains, so any length works with any block size.
    const int n = static_cast<int>(io.left.size());
    for (int start = 0; start < n; start += block)
    {
        float* channels[2] = { io.left.data() + start, io.right.data() + start };
        chain.process(channels, stereo ? 2 : 1, std::min(block, n - start));
    }
}

// The right channel takes the next seed, so the two differ and a swap or a leak between them would
// show.
Stereo stereoNoise(int n, std::uint32_t seed, float amp)
{
    return { cskl::test::noise(n, seed, amp), cskl::test::noise(n, seed + 1, amp) };
}

// Compares bytes, not values: 0.0 and -0.0 count as different, and two NaNs with the same bits as
// equal.
bool bitIdentical(const std::vector<float>& a, const std::vector<float>& b)
{
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0;
}

TEST(Chain, NeutralSettingsPassTheInputBitForBit)
{
    // Blocks of 333 are taken as 256 and 77, so the chain also meets sub-blocks shorter than its
    // full length.
    for (const bool stereo : { true, false })
    {
        auto chain = preparedChain(Settings {});
        const Stereo input = stereoNoise(3 * 48000, 4, 0.9f);
        Stereo io = input;
        renderHostBlocks(*chain, io, 333, stereo);
        EXPECT_TRUE(bitIdentical(io.left, input.left)) << stereo;
        EXPECT_TRUE(bitIdentical(io.right, input.right)) << stereo; // untouched in mono too
        EXPECT_EQ(chain->blockGainReductionDb, 0.0f);
    }
}

TEST(Chain, BackAtNeutralItIsTransparentAgainOnceTheGlidesSettle)
{
    auto chain = preparedChain(allStagesActive());
    Stereo warm = stereoNoise(48000, 8, 0.5f);
    renderHostBlocks(*chain, warm, 512);

    // A default Settings is the neutral one, as the test above relies on.
    Settings neutral;
    chain->set(neutral);
    chain->reset(); // the echo and space tails would still sound otherwise
    Stereo settle = stereoNoise(4800, 9, 0.5f); // the 50 ms glides and the chorus's fade
    renderHostBlocks(*chain, settle, 512);
    // Another half second at 48 kHz on top of the 4800 samples above, so that slower leftovers are
    // gone before the exact comparison.
    Stereo more = stereoNoise(48000 / 2, 10, 0.5f);
    renderHostBlocks(*chain, more, 512);

    const Stereo input = stereoNoise(48000, 11, 0.5f);
    Stereo io = input;
    renderHostBlocks(*chain, io, 512);
    // Equal bits are only reached if the stages step out of the path; a filter that is merely
    // almost flat would already change the last digits.
    EXPECT_TRUE(bitIdentical(io.left, input.left));
    EXPECT_TRUE(bitIdentical(io.right, input.right));
}

struct EchoCase
{
    float amount;
    double seconds; // 0.1 + 0.1 v up to 0.5, then 0.15 + 0.2 ((v - 0.5) 2)^1.2
};

class ChainEcho : public ::testing::TestWithParam<EchoCase>
{
};

TEST_P(ChainEcho, RepeatsArriveAtTheEchoTime)
{
    const auto c = GetParam();
    Settings s;
    s.echo = c.amount;
    auto chain = preparedChain(s);
    // Four seconds are more than 13 time constants, which leaves about two millionths of the way
    // to go.
    Stereo settle { cskl::test::silence(4 * 48000), cskl::test::silence(4 * 48000) };
    renderHostBlocks(*chain, settle, 512); // the delay time glides there with a 0.3 s time constant

    const int delay = static_cast<int>(std::lround(c.seconds * rate));
    // Room for the click and two repeats: the second is due at twice the delay, and a third would
    // fall right at the end.
    const int n = 3 * delay;
    Stereo io { cskl::test::impulse(n), cskl::test::impulse(n) };
    renderHostBlocks(*chain, io, 512);
    // The same click on both sides has to stay the same, as the echo return goes equally to left
    // and right.
    EXPECT_EQ(io.left, io.right);

    // The first repeat: the strongest sample after the dry impulse and before the second repeat.
    const auto first = std::max_element(io.left.begin() + 1, io.left.begin() + delay * 3 / 2,
                                        [](float a, float b) { return std::abs(a) < std::abs(b); });
    const int at = static_cast<int>(first - io.left.begin());
    // The glide in single precision halts a few samples short of its target (its last steps
    // round away); the band-pass of the repeats adds a sample or two.
    EXPECT_NEAR(at, delay, 0.0005 * rate) << c.amount;
    // The search starts halfway between the first and second repeats, so the louder first one
    // cannot win.
    const auto second = std::max_element(io.left.begin() + delay * 3 / 2, io.left.end(),
                                         [](float a, float b) { return std::abs(a) < std::abs(b); });
    // Measured against the first repeat as found, not the nominal delay, so the glide's shortfall
    // is not counted twice.
    EXPECT_NEAR(static_cast<int>(second - io.left.begin()), 2 * at, 3) << c.amount;
    EXPECT_LT(std::abs(*second), std::abs(*first));
}

// The amounts cover both halves of the time curve and the 0.5 where they meet. For 0.75 the upper
// half gives 0.15 + 0.2 * 0.4353, about 0.237 s.
INSTANTIATE_TEST_SUITE_P(Times, ChainEcho,
                         ::testing::Values(EchoCase { 0.1f, 0.11 }, EchoCase { 0.5f, 0.15 },
                                           EchoCase { 0.75f, 0.15 + 0.2 * 0.43527528164806206 }, // 0.5^1.2
                                           EchoCase { 1.0f, 0.35 }));

// The compressor's envelope for a signal, from its curve, in double: what the reading must show.
double expectedDeepestDb(float amount, const std::vector<float>& sc, std::size_t from)
{
    // All curves follow from the amount. nn rises quickly at first (0.5 gives 0.75), while m stays
    // 0 up to 0.35 and reaches 1 at full amount, so it only shapes the upper range.
    const double j = amount;
    const double nn = 1.0 - (1.0 - j) * (1.0 - j);
    const double m = std::pow(std::clamp((j - 0.35) / 0.65, 0.0, 1.0), 0.85);
    // One-pole coefficients for 10 ms and 2 ms; the attack moves from the slower to the faster as
    // m grows, while the knee narrows from 12 dB to 4.
    const double c10 = 1.0 - std::exp(-1.0 / (0.01 * rate)), c2 = 1.0 - std::exp(-1.0 / (0.002 * rate));
    const double attack = c10 + (c2 - c10) * m, knee = 12 - 8 * m, releaseScale = 1 - 0.85 * m;
    // At amount 0.25, nn is 0.4375 and m is 0: threshold -17 dB, ratio 2.74, floor -14 dB.
    const double threshold = -10 - 16 * nn - 8 * m, ratio = 1.6 + 2.6 * nn + 6 * m, floorDb = -14 - 8 * m;
    // The 2 s coefficient of the slow memory p, which lengthens the release after lasting
    // compression.
    const double pc = 1.0 - std::exp(-1.0 / (2.0 * rate));

    // The 100 Hz sidechain high-pass.
    const double w = 2.0 * std::numbers::pi * 100.0 / rate, cw = std::cos(w), al = std::sin(w) / 1.414;
    // The coefficients are already divided by 1 + al. The third feed-forward one equals b0, which
    // is why b0 appears twice in the filter line.
    const double b0 = (1 + cw) / 2 / (1 + al), b1 = -(1 + cw) / (1 + al), a1 = -2 * cw / (1 + al), a2 = (1 - al) / (1 + al);
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0;

    // e is the envelope in dB, 0 or below, and p the memory between 0 and 1. Both start at rest,
    // so the chain must be reset before it is compared.
    double e = 0, p = 0, deepest = 0;
    for (std::size_t i = 0; i < sc.size(); ++i)
    {
        // The history may shift only after v is computed, and the older sample moves first, or x2
        // and y2 would be lost.
        const double v = b0 * sc[i] + b1 * x1 + b0 * x2 - a1 * y1 - a2 * y2;
        x2 = x1;
        x1 = sc[i];
        y2 = y1;
        y1 = v;
        // The tiny addend keeps the logarithm finite in silence, where it reads -180 dB.
        const double over = 20 * std::log10(std::abs(v) + 1e-9) - threshold;
        // The slope is negative, so gains are reductions: a ratio of 10.2 gives about -0.9 dB for
        // each dB over the threshold.
        const double k = 1 / ratio - 1;
        // Nothing below the knee, a parabola inside it, a straight line above. The pieces join
        // without a step: at over = knee / 2 both give k * knee / 2.
        double g = over <= -knee / 2 ? 0.0 : (over < knee / 2 ? k * (over + knee / 2) * (over + knee / 2) / (2 * knee) : k * over);
        // Reductions are negative, so max is what limits their depth.
        g = std::max(g, floorDb);
        // A target below the envelope means more reduction, taken with the attack. Otherwise it
        // releases in 0.08 s with p at 0, up to 1.48 s with p at 1, times releaseScale; at full
        // amount that is 12 to 222 ms.
        if (e > g)
            e += (g - e) * attack;
        else
            e += (1 - std::exp(-1 / (rate * (1.4 * p * p + 0.08) * releaseScale))) * (g - e);
        // The memory aims for 1 once the reduction reaches 6 dB and for less below that.
        p += (std::min(e / -6, 1.0) - p) * pc;
        if (i >= from)
            deepest = std::min(deepest, e);
    }
    return deepest;
}

class ChainCompressor : public ::testing::TestWithParam<float>
{
};

TEST_P(ChainCompressor, ReadingOfAMinusSixDbSineIsTheCurvesEnvelope)
{
    const float amount = GetParam();
    auto chain = std::make_unique<Chain>();
    chain->prepare(rate);
    Settings s;
    s.compressor = amount;
    chain->set(s);
    chain->reset();
    // Already at its amount, as when the stage has been running.
    Stereo glide { cskl::test::silence(4800), cskl::test::silence(4800) };
    renderHostBlocks(*chain, glide, 512);
    // Clears the detector once more, so that the sine meets an envelope at rest, as it does in
    // expectedDeepestDb.
    chain->reset();

    const int n = 2 * 48000;
    const auto sine = cskl::test::sine(n, 1000.0, rate, 0.5f); // -6 dBFS
    Stereo io { sine, sine };
    renderHostBlocks(*chain, io, 512); // the reading of the last host block

    EXPECT_NEAR(chain->blockGainReductionDb, expectedDeepestDb(amount, sine, n - 512), 0.02) << amount;
}

INSTANTIATE_TEST_SUITE_P(Amounts, ChainCompressor, ::testing::Values(0.25f, 0.5f, 0.6f, 0.75f, 1.0f));

TEST(Chain, FullCompressionOfAMinusSixDbSineReadsItsFloor)
{
    // At amount 1: threshold -34 dB, ratio 10.2, floor -22 dB; the sine's peaks reach the floor.
    Settings s;
    s.compressor = 1.0f;
    auto chain = preparedChain(s);
    Stereo io { cskl::test::sine(2 * 48000, 1000.0, rate, 0.5f), cskl::test::sine(2 * 48000, 1000.0, rate, 0.5f) };
    renderHostBlocks(*chain, io, 512);
    // The peaks lie 28 dB over the threshold, which asks for about -25 dB, so the floor decides.
    // The envelope only approaches its target, hence the tolerance above the floor and none below
    // it.
    EXPECT_NEAR(chain->blockGainReductionDb, -22.0f, 0.3f);
    EXPECT_GE(chain->blockGainReductionDb, -22.0f);
}

TEST(Chain, CompressorMixZeroPassesTheInputWhileTheReadingShows)
{
    Settings s;
    s.compressor = 1.0f;
    s.compressorMix = 0.0f;
    auto chain = preparedChain(s);
    Stereo glide { cskl::test::sine(4800, 1000.0, rate, 0.5f), cskl::test::sine(4800, 1000.0, rate, 0.5f) };
    renderHostBlocks(*chain, glide, 512); // the mix glides from 1 to 0 after preparation

    // Different tones left and right: a pass-through that swapped or summed the channels would
    // fail.
    const auto left = cskl::test::sine(48000, 1000.0, rate, 0.5f), right = cskl::test::sine(48000, 1500.0, rate, 0.4f);
    Stereo io { left, right };
    renderHostBlocks(*chain, io, 512);
    EXPECT_TRUE(bitIdentical(io.left, left));
    EXPECT_TRUE(bitIdentical(io.right, right));
    // The detector keeps working on the signal although none of its gain is heard.
    EXPECT_LT(chain->blockGainReductionDb, -15.0f);
}

TEST(Chain, CompressorAtZeroReadsNothingEvenWithTheMixDown)
{
    // Here the mix is away from its neutral 1 while the amount is 0, and the amount alone must be
    // enough to bypass the stage.
    Settings s;
    s.compressorMix = 0.3f;
    auto chain = preparedChain(s);
    const Stereo input = stereoNoise(48000, 3, 0.9f);
    Stereo io = input;
    renderHostBlocks(*chain, io, 512);
    EXPECT_TRUE(bitIdentical(io.left, input.left));
    EXPECT_EQ(chain->blockGainReductionDb, 0.0f);
}

TEST(Chain, HostBlockReadingIsTheDeepestOfItsSubBlocks)
{
    // A short burst in the first sub-block of a 1024-sample host block, then silence: the host
    // block's reading still shows the burst, while the envelope has released by its last
    // sub-block, whose reading alone would miss it.
    Settings s;
    s.compressor = 1.0f;
    auto whole = preparedChain(s);
    auto bySubBlock = preparedChain(s);
    Stereo glide { cskl::test::silence(4800), cskl::test::silence(4800) };
    Stereo glide2 = glide;
    renderHostBlocks(*whole, glide, 512);
    renderHostBlocks(*bySubBlock, glide2, 512);

    Stereo io { cskl::test::silence(1024), cskl::test::silence(1024) };
    // The burst lasts 200 samples, so it ends inside the first sub-block of 256.
    for (int i = 0; i < 200; ++i)
        io.left[static_cast<std::size_t>(i)] = io.right[static_cast<std::size_t>(i)] = 0.9f * std::sin(0.13f * static_cast<float>(i));
    Stereo io2 = io;
    float* channels[2] = { io.left.data(), io.right.data() };
    whole->process(channels, 2, 1024);

    float deepest = 0.0f;
    for (int start = 0; start < 1024; start += 256)
    {
        float* sub[2] = { io2.left.data() + start, io2.right.data() + start };
        // run leaves the reading of its own sub-block in gainReductionDb; process gathers the
        // deepest of them in blockGainReductionDb.
        bySubBlock->run(sub, 2, 256);
        deepest = std::min(deepest, bySubBlock->gainReductionDb);
    }
    EXPECT_LT(whole->blockGainReductionDb, -15.0f);
    EXPECT_EQ(whole->blockGainReductionDb, deepest);
    // Makes sure the case can tell the two apart: the last sub-block must read at least 6 dB less
    // reduction than the whole block.
    EXPECT_LT(whole->blockGainReductionDb, bySubBlock->gainReductionDb - 6.0f);
}

TEST(Chain, AnySplitIntoSubBlocksGivesTheSameOutput)
{
    for (const bool stereo : { true, false })
    {
        auto whole = preparedChain(allStagesActive());
        auto split = preparedChain(allStagesActive());
        // Past every glide (the room's size takes about a second to come to rest).
        const int settleLength = 2 * 48000;
        // Both chains settle on the same noise in the same blocks, so they reach the comparison in
        // the same state.
        Stereo a = stereoNoise(settleLength, 30, 0.4f), b = a;
        renderHostBlocks(*whole, a, 256, stereo);
        renderHostBlocks(*split, b, 256, stereo);

        const Stereo input = stereoNoise(48000, 31, 0.4f);
        Stereo one = input, many = input;
        renderHostBlocks(*whole, one, 256, stereo);

        // Fixed seeds make the random split the same in each run of the test.
        std::mt19937 random(stereo ? 5u : 6u);
        std::uniform_int_distribution<int> size(1, 256);
        const int n = static_cast<int>(input.left.size());
        for (int start = 0; start < n;)
        {
            const int count = std::min(size(random), n - start);
            float* channels[2] = { many.left.data() + start, many.right.data() + start };
            // Calls run directly, so the chain sees exactly these lengths, from 1 to 256, with the
            // last cut to what remains.
            split->run(channels, stereo ? 2 : 1, count);
            start += count;
        }
        EXPECT_TRUE(bitIdentical(one.left, many.left)) << stereo;
        EXPECT_TRUE(bitIdentical(one.right, many.right)) << stereo;
    }
}

TEST(Chain, LongerRunsAreTakenInSubBlocksOf256)
{
    auto bySubBlock = preparedChain(allStagesActive());
    auto longer = preparedChain(allStagesActive());
    const Stereo input = stereoNoise(1000, 33, 0.4f);
    Stereo a = input, b = input;
    for (int start = 0; start < 1000; start += 256)
    {
        float* channels[2] = { a.left.data() + start, a.right.data() + start };
        bySubBlock->run(channels, 2, std::min(256, 1000 - start));
    }
    float* channels[2] = { b.left.data(), b.right.data() };
    // One call with all 1000 samples, which run has to divide itself into 256, 256, 256 and 232.
    longer->run(channels, 2, 1000);
    EXPECT_TRUE(bitIdentical(a.left, b.left));
    EXPECT_TRUE(bitIdentical(a.right, b.right));
}

TEST(Chain, NonFiniteInputIsHeardAsSilence)
{
    auto poisoned = preparedChain(allStagesActive());
    auto clean = preparedChain(allStagesActive());
    Stereo a = stereoNoise(48000, 40, 0.5f), b = a;
    const float bad[] = { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                          -std::numeric_limits<float>::infinity() };
    // The last pair lands at 44399 and 44406, inside the 48000 samples. The channels are hit 7
    // samples apart and with different kinds of value, so each bad sample has a finite one beside
    // it.
    for (int k = 0; k < 30; ++k)
    {
        const auto at = static_cast<std::size_t>(k * 1531);
        a.left[at] = bad[k % 3];
        a.right[at + 7] = bad[(k + 1) % 3];
        b.left[at] = 0.0f;
        b.right[at + 7] = 0.0f;
    }
    // A single NaN kept in a filter or delay line would spoil what follows, so equality over the
    // whole second also covers the stages' memory.
    renderHostBlocks(*poisoned, a, 512);
    renderHostBlocks(*clean, b, 512);
    EXPECT_TRUE(bitIdentical(a.left, b.left));
    EXPECT_TRUE(bitIdentical(a.right, b.right));
    // Needed besides the comparison, which would accept the same NaN bits on both sides.
    EXPECT_TRUE(cskl::test::allFinite(a.left.data(), 48000));
}

TEST(Chain, NonFiniteSettingsKeepTheLastValues)
{
    auto steady = preparedChain(allStagesActive());
    auto poked = preparedChain(allStagesActive());
    Settings broken;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    broken.tone = broken.drive = broken.compressor = broken.chorus = broken.doubleAmount = nan;
    broken.echo = broken.space = broken.compressorMix = broken.echoMix = broken.spaceMix = nan;
    // This comes after good settings, so there are last values to keep; the other chain never sees
    // the broken set.
    poked->set(broken);

    Stereo a = stereoNoise(24000, 50, 0.5f), b = a;
    renderHostBlocks(*steady, a, 512);
    renderHostBlocks(*poked, b, 512);
    EXPECT_TRUE(bitIdentical(a.left, b.left));
    EXPECT_TRUE(bitIdentical(a.right, b.right));
}

TEST(Chain, OutOfRangeSettingsAreClamped)
{
    Settings wild;
    wild.tone = 7.0f;
    wild.drive = 3.0f;
    wild.compressor = -2.0f;
    wild.chorus = 9.0f;
    wild.doubleAmount = 5.0f;
    wild.echo = 4.0f;
    wild.space = 2.0f;
    wild.compressorMix = -1.0f;
    wild.echoMix = 8.0f;
    wild.spaceMix = 3.0f;
    Settings limits;
    limits.tone = 1.0f;
    limits.drive = 1.0f;
    limits.compressor = 0.0f;
    limits.chorus = 1.0f;
    limits.doubleAmount = 1.0f;
    limits.echo = 1.0f;
    limits.space = 1.0f;
    limits.compressorMix = 0.0f;
    limits.echoMix = 1.0f;
    limits.spaceMix = 1.0f;

    auto a = preparedChain(wild);
    auto b = preparedChain(limits);
    // The clamping applies to what the stages receive, not to the stored copy.
    EXPECT_EQ(a->lastSettings().tone, 7.0f); // kept as given
    Stereo x = stereoNoise(24000, 60, 0.5f), y = x;
    renderHostBlocks(*a, x, 512);
    renderHostBlocks(*b, y, 512);
    EXPECT_TRUE(bitIdentical(x.left, y.left));
    EXPECT_TRUE(cskl::test::allFinite(x.left.data(), 24000));
}

TEST(Chain, FullDoubleSplitsDryLeftAndTapeRight)
{
    Settings s;
    s.doubleAmount = 1.0f;
    auto chain = preparedChain(s);
    // Lets the double's glide reach 1 before the click, or some of the dry signal would remain on
    // the right.
    Stereo glide { cskl::test::silence(9600), cskl::test::silence(9600) };
    renderHostBlocks(*chain, glide, 512);

    const int n = 4800;
    Stereo io { cskl::test::impulse(n, 100), cskl::test::impulse(n, 100) };
    renderHostBlocks(*chain, io, 512);
    // The dry click only on the left, at sqrt 2; the double only on the right, 24 ms later
    // (give or take its 1.6 ms wobble).
    EXPECT_NEAR(io.left[100], std::sqrt(2.0f), 1e-5f);
    EXPECT_NEAR(cskl::test::peak(io.left.data() + 101, n - 101), 0.0f, 1e-6f);
    EXPECT_NEAR(io.right[100], 0.0f, 1e-6f);
    // The click leaves the tape spread over several samples, so the largest one marks its arrival.
    const auto loudest = std::max_element(io.right.begin(), io.right.end(),
                                          [](float a, float b) { return std::abs(a) < std::abs(b); });
    // The click sits at sample 100, which is taken off before the distance is turned into
    // milliseconds.
    EXPECT_NEAR(static_cast<double>(loudest - io.right.begin() - 100) / rate * 1000.0, 24.0, 1.8);
}

TEST(Chain, ResetSilencesEveryTail)
{
    // Without the chorus (whose control value bleeds a soft thump through its freshly cleared
    // DC blockers after a reset) nothing of the signal before the reset is heard.
    Settings s = allStagesActive();
    s.chorus = 0.0f;
    auto chain = preparedChain(s);
    Stereo loud = stereoNoise(48000, 70, 0.8f);
    renderHostBlocks(*chain, loud, 512);
    // The settings stay in force, so echo and space would still be heard if anything were left in
    // their memory.
    chain->reset();
    Stereo quiet { cskl::test::silence(24000), cskl::test::silence(24000) };
    renderHostBlocks(*chain, quiet, 512);
    EXPECT_LT(cskl::test::peak(quiet.left.data(), 24000), 1e-5f);
    EXPECT_LT(cskl::test::peak(quiet.right.data(), 24000), 1e-5f);
}

TEST(Chain, BlocksAllocateNothing)
{
    auto chain = preparedChain(allStagesActive());
    // The chain and the buffers allocate, so they are made before the guard starts counting.
    Stereo io = stereoNoise(8192, 80, 0.5f);
    cskl::test::AllocationGuard guard;
    Settings other = allStagesActive();
    other.space = 0.95f;
    other.echo = 0.8f;
    chain->set(other);
    // Blocks of 1000 need the split into sub-blocks and those of 37 do not; set and reset are
    // counted as well.
    renderHostBlocks(*chain, io, 1000);
    chain->reset();
    renderHostBlocks(*chain, io, 37);
    EXPECT_EQ(guard.allocations(), 0u);
}

TEST(Chain, PreparesAgainAtOtherRates)
{
    auto chain = preparedChain(allStagesActive());
    for (const double r : { 22050.0, 44100.0, 96000.0, 192000.0 })
    {
        // The same chain is prepared again with no set or reset after it, going down in rate first
        // and then up to 192 kHz.
        chain->prepare(r);
        Stereo io = stereoNoise(static_cast<int>(r / 2), 90, 0.5f);
        const int n = static_cast<int>(io.left.size());
        for (int start = 0; start < n; start += 512)
        {
            float* channels[2] = { io.left.data() + start, io.right.data() + start };
            chain->process(channels, 2, std::min(512, n - start));
        }
        EXPECT_TRUE(cskl::test::allFinite(io.left.data(), n)) << r;
        EXPECT_TRUE(cskl::test::allFinite(io.right.data(), n)) << r;
        // A chain that had gone silent would still pass the finite checks, so some level is
        // required too.
        EXPECT_GT(rmsOf(io.left, 0, static_cast<std::size_t>(n)), 0.01) << r;
    }
}

} // namespace
} // namespace dvn::test
