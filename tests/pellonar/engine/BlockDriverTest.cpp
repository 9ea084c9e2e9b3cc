/*
 * Feeds whole buffers through a prepared engine and compares the samples that come out, or the
 * values it publishes, with results worked out in the test. The cases go from the delayed dry path
 * through channel layouts, chunk splitting and the output stage to hold, preparation and real-time
 * safety. Most go through plntest::process, which is handed the settings with each call; the match
 * tests call runOutputStage directly and so set the engine's fields themselves. Many sample
 * positions and limits rest on the latency of 484 samples at 48 kHz and must change with it.
 */
#include "EngineSteps.h"

#include "pellonar/engine/ChainOrder.h"
#include "pellonar/engine/Engine.h"
#include "pellonar/engine/Law.h"

#include "support/AllocationGuard.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <random>

namespace
{

using plntest::Buffer;
using plntest::BlockSizes;

Buffer stereoNoise(int length, std::uint32_t seed, float amplitude = 0.5f)
{
    // The sides get different seeds, so a swap or a mix of the two channels shows up in a
    // comparison.
    return {cskl::test::noise(length, seed, amplitude), cskl::test::noise(length, seed + 1000, amplitude)};
}

// ---------------------------------------------------------------------------------------------
// The transparent paths: the input, delayed by exactly the latency

struct TransparentCase
{
    const char* name;
    double sampleRate;
    // In samples. The test first compares it with what the engine reports, then uses it as the
    // exact offset between input and output.
    int latency;
    // Picks which of two routes must be transparent: every module switched off, or the modules
    // left as they are with none of their sound mixed in.
    bool allModulesOff; // else mix 0
    float inputDb;
    float outputDb;

    friend std::ostream& operator<<(std::ostream& out, const TransparentCase& c) { return out << c.name; }
};

class BlockDriverTransparent : public ::testing::TestWithParam<TransparentCase>
{
};

TEST_P(BlockDriverTransparent, TheOutputIsTheInputDelayedByExactlyTheLatency)
{
    const auto c = GetParam();
    pln::Settings settings = plntest::plainOutput();
    settings.input = c.inputDb;
    settings.output = c.outputDb;
    if (c.allModulesOff)
        for (const auto field : pln::kModuleSwitch)
            settings.*field = false;
    else
        settings.mix = 0.0f;
    settings.order = pln::law::defaultOrder();

    auto engine = plntest::preparedEngine(c.sampleRate, settings);
    ASSERT_EQ(engine->latency, c.latency);
    const int length = static_cast<int>(c.sampleRate / 2);
    const Buffer input = stereoNoise(length, 17);
    Buffer buffer = input;
    plntest::process(*engine, buffer, settings, plntest::transport(120.0, 0.0, true), {1000, true, 5});

    // The two gains multiply, so their decibels add: +6 and -9 give -3 dB, a factor of about
    // 0.708, while -12 and +12 must cancel to exactly the input level.
    const float gain = std::pow(10.0f, (c.inputDb + c.outputDb) / 20.0f);
    for (int n = 0; n < length; ++n)
    {
        const auto i = static_cast<std::size_t>(n);
        // The delay starts out empty, so the first `latency` samples must be silent. From there
        // on, sample n is input sample n - latency times the gain.
        const float left = n < c.latency ? 0.0f : input.left[i - static_cast<std::size_t>(c.latency)] * gain;
        const float right = n < c.latency ? 0.0f : input.right[i - static_cast<std::size_t>(c.latency)] * gain;
        ASSERT_NEAR(buffer.left[i], left, 1e-6f) << "sample " << n;
        ASSERT_NEAR(buffer.right[i], right, 1e-6f) << "sample " << n;
    }
}

// Each expected latency is 10 ms in whole samples plus 4: 480 + 4 at 48 kHz, 441 + 4 at 44.1 kHz,
// 960 + 4 at 96 kHz and 220 + 4 at 22.05 kHz.
INSTANTIATE_TEST_SUITE_P(
    Paths, BlockDriverTransparent,
    ::testing::Values(TransparentCase{"Mix0At48k", 48000.0, 484, false, 0.0f, 0.0f},
                      TransparentCase{"Mix0At44k1", 44100.0, 445, false, 0.0f, 0.0f},
                      TransparentCase{"AllModulesOffAt48k", 48000.0, 484, true, 0.0f, 0.0f},
                      TransparentCase{"AllModulesOffAt44k1", 44100.0, 445, true, 0.0f, 0.0f},
                      TransparentCase{"Mix0At96kWithGains", 96000.0, 964, false, 6.0f, -9.0f},
                      TransparentCase{"AllModulesOffAt22k05WithGains", 22050.0, 224, true, -12.0f, 12.0f}));

// ---------------------------------------------------------------------------------------------
// Channels

TEST(BlockDriverChannels, AMonoBufferReturnsTheAverageOfTheProcessedStereoPair)
{
    pln::Settings settings; // modules on, mix 1
    settings.panWidth = 1.0f; // the pan makes the two sides differ
    const int length = 24000;
    const auto signal = cskl::test::noise(length, 3, 0.4f);

    auto monoEngine = plntest::preparedEngine(48000.0, settings);
    // The empty right side makes this a buffer of one channel. The stereo run below gets the same
    // signal on both sides, so both engines have the same input to work on.
    Buffer mono{signal, {}};
    plntest::process(*monoEngine, mono, settings, plntest::transport(120.0, 0.0, true));

    auto stereoEngine = plntest::preparedEngine(48000.0, settings);
    Buffer stereo{signal, signal};
    plntest::process(*stereoEngine, stereo, settings, plntest::transport(120.0, 0.0, true));

    double difference = 0.0;
    for (int n = 0; n < length; ++n)
    {
        const auto i = static_cast<std::size_t>(n);
        // Compared for equality, not closeness: two engines with the same settings, input and
        // transport must compute the same samples, and halving a float sum adds no rounding at
        // these levels.
        ASSERT_EQ(mono.left[i], (stereo.left[i] + stereo.right[i]) * 0.5f) << n;
        difference += std::abs(stereo.left[i] - stereo.right[i]);
    }
    EXPECT_GT(difference, 1.0) << "the sides should differ, or this test shows nothing";
}

TEST(BlockDriverChannels, AStereoBufferOnAMonoInputBusProcessesTheLeftInputOnBothSides)
{
    pln::Settings settings;
    const int length = 12000;
    const auto signal = cskl::test::noise(length, 4, 0.4f);

    auto engine = plntest::preparedEngine(48000.0, settings);
    // The junk is also louder than the signal, so even a small leak from it would break the
    // equality with the reference below.
    Buffer buffer{signal, cskl::test::noise(length, 99, 0.9f)}; // the right channel carries junk
    // The last two arguments are the channels of the input and the output bus: one in, two out.
    // The buffer itself still has two channels.
    plntest::process(*engine, buffer, settings, {}, {}, 1, 2);

    auto reference = plntest::preparedEngine(48000.0, settings);
    Buffer expected{signal, signal};
    plntest::process(*reference, expected, settings);

    EXPECT_EQ(buffer.left, expected.left);
    EXPECT_EQ(buffer.right, expected.right);
}

TEST(BlockDriverChannels, AMonoOutputBusGetsTheAverageInTheFirstChannel)
{
    pln::Settings settings = plntest::plainOutput();
    settings.mix = 0.0f;
    auto engine = plntest::preparedEngine(48000.0, settings);
    const Buffer input = stereoNoise(4000, 8);
    Buffer buffer = input;
    plntest::process(*engine, buffer, settings, {}, {}, 2, 1);
    // Starts at the latency, because i is unsigned and i - 484 would wrap around for earlier
    // samples.
    for (int n = 484; n < 4000; ++n)
    {
        const auto i = static_cast<std::size_t>(n);
        ASSERT_FLOAT_EQ(buffer.left[i], (input.left[i - 484] + input.right[i - 484]) * 0.5f);
        // Only the first channel gets the average. The second keeps its own delayed signal, so the
        // fold to mono must not write to it.
        ASSERT_FLOAT_EQ(buffer.right[i], input.right[i - 484]);
    }
}

// ---------------------------------------------------------------------------------------------
// Chunks and sub-blocks

struct SplitCase
{
    // Sets the chunk length, but not below 64: a 10 here still gives chunks of 64.
    int maximumBlockSize;  // given to prepare
    int blockLength;       // the host block
    int lastChunkStart;
    // Counted from the start of the host block, not of the chunk.
    int lastSubBlockStart;

    friend std::ostream& operator<<(std::ostream& out, const SplitCase& c)
    {
        return out << c.blockLength << " samples, prepared for " << c.maximumBlockSize;
    }
};

class BlockDriverSplit : public ::testing::TestWithParam<SplitCase>
{
};

// The split cannot be seen in the audio, so the test reads it from two values the engine
// publishes: the input peak gives away the last chunk and the song position the last sub-block.
TEST_P(BlockDriverSplit, ABlockRunsInChunksOfMaxBlockAndSubBlocksOf32)
{
    const auto c = GetParam();
    pln::Settings settings = plntest::plainOutput();
    auto engine = plntest::preparedEngine(48000.0, settings, c.maximumBlockSize);

    // The input peak of the block's last chunk tells where that chunk starts: 0.9 just before it,
    // 0.5 at its first sample, 0.1 everywhere else.
    Buffer buffer{std::vector<float>(static_cast<std::size_t>(c.blockLength), 0.1f), {}};
    buffer.right = buffer.left;
    // A chunk that begins at 0 has no sample before it to mark. In the other cases a start one
    // sample too early would read a peak of 0.9, and one too late would read 0.1.
    if (c.lastChunkStart > 0)
        buffer.left[static_cast<std::size_t>(c.lastChunkStart - 1)] = 0.9f;
    buffer.left[static_cast<std::size_t>(c.lastChunkStart)] = 0.5f;

    // While rolling, the published position is the start of the last sub-block.
    const pln::HostTime time = plntest::transport(120.0, 10.0, true);
    // The whole buffer goes in as one host block, so the engine alone decides where it is cut.
    plntest::process(*engine, buffer, settings, time, {c.blockLength, false});

    EXPECT_FLOAT_EQ(engine->readout.inputPeak.load(), 0.5f);
    // At 120 bpm a second holds 2 quarters, so a sample is 2 / 48000 of a quarter. A last
    // sub-block at 992 gives 10 + 0.0413.
    EXPECT_DOUBLE_EQ(engine->readout.ppq.load(), 10.0 + c.lastSubBlockStart * 2.0 / 48000.0);
}

// Sub-blocks start afresh in each chunk. In the first case the second chunk of 488 holds fifteen
// full sub-blocks and one of 8 samples, which starts at 512 + 480 = 992. In the third, fifteen
// chunks of 64 reach 960, and the remaining 40 samples split into 32 and 8, so the last starts at
// 992 again.
INSTANTIATE_TEST_SUITE_P(Blocks, BlockDriverSplit,
                         ::testing::Values(SplitCase{512, 1000, 512, 992},  // chunks 512 + 488
                                           SplitCase{100, 1000, 900, 996},  // chunks of 100: 32, 32, 32, 4
                                           SplitCase{10, 1000, 960, 992},   // at least 64 per chunk
                                           SplitCase{512, 33, 0, 32},
                                           SplitCase{2048, 2048, 0, 2016}));

// ---------------------------------------------------------------------------------------------
// Output stage

TEST(BlockDriverLimiter, KeepsAPlus6DbSineAtOrBelowTheCeiling)
{
    pln::Settings settings = plntest::plainOutput();
    settings.outLimit = true;
    settings.mix = 0.0f;
    auto engine = plntest::preparedEngine(48000.0, settings);

    const int length = 48000;
    // About 1.995, nearly twice full scale.
    const float amplitude = std::pow(10.0f, 6.0f / 20.0f);
    // The sides carry different frequencies, so their peaks fall at different times and the
    // ceiling has to hold for each channel.
    Buffer buffer{cskl::test::sine(length, 441.0, 48000.0, amplitude), cskl::test::sine(length, 330.0, 48000.0, amplitude)};
    plntest::process(*engine, buffer, settings);

    const int settled = 484 + 480; // 10 ms after the sine comes out of the delay
    const float ceiling = pln::Engine::kLimitCeiling;
    EXPECT_LE(cskl::test::peak(buffer.left.data() + settled, length - settled), ceiling + 1e-6f);
    EXPECT_LE(cskl::test::peak(buffer.right.data() + settled, length - settled), ceiling + 1e-6f);
    // It limits; it does not pump the level far down.
    EXPECT_GT(cskl::test::peak(buffer.left.data() + length / 2, length / 2), 0.9f);
    // The readout shows the largest reduction, about 6.3 dB, once.
    EXPECT_NEAR(engine->readout.limitReduction.exchange(0.0f), 20.0f * std::log10(amplitude / ceiling), 0.3f);
    EXPECT_EQ(engine->readout.limitReduction.load(), 0.0f);

    // Without the limiter the sine passes at +6 dB.
    settings.outLimit = false;
    // The same engine goes on with the limiter off. The peak is taken over the whole buffer, so it
    // does not matter if the first samples are still turned down.
    Buffer loud{cskl::test::sine(4800, 441.0, 48000.0, amplitude), cskl::test::sine(4800, 441.0, 48000.0, amplitude)};
    plntest::process(*engine, loud, settings);
    EXPECT_GT(cskl::test::peak(loud.left.data(), 4800), 1.9f);
}

struct RampCase
{
    const char* name;
    // Decides which gain steps and, with it, when the ramp is heard: at once for the output, after
    // the latency for the input.
    bool output; // else input
    float fromDb;
    float toDb;

    friend std::ostream& operator<<(std::ostream& out, const RampCase& c) { return out << c.name; }
};

class BlockDriverGainRamp : public ::testing::TestWithParam<RampCase>
{
};

TEST_P(BlockDriverGainRamp, AGainStepRampsLinearlyOver50Ms)
{
    const auto c = GetParam();
    pln::Settings settings = plntest::plainOutput();
    // With mix 0 only the dry signal is heard, so the constant level shows nothing but the gain.
    settings.mix = 0.0f;
    (c.output ? settings.output : settings.input) = c.fromDb;
    auto engine = plntest::preparedEngine(48000.0, settings);

    // A steady level, then the step at a block boundary.
    Buffer steady{std::vector<float>(2000, 0.5f), std::vector<float>(2000, 0.5f)};
    // 2000 samples are more than the latency, so the dry delay is full of the steady level when
    // the step comes. Otherwise the second buffer would open with silence.
    plntest::process(*engine, steady, settings);
    (c.output ? settings.output : settings.input) = c.toDb;
    Buffer after{std::vector<float>(6000, 0.5f), std::vector<float>(6000, 0.5f)};
    plntest::process(*engine, after, settings);

    const float from = std::pow(10.0f, c.fromDb / 20.0f);
    const float to = std::pow(10.0f, c.toDb / 20.0f);
    // 50 ms = 2400 samples at 48 kHz. The input gain acts before the dry delay, so its ramp comes
    // out `latency` samples later.
    const int start = c.output ? 0 : 484;
    for (int k = 0; k < 4000; ++k)
    {
        // Counts the ramp steps already taken. The first sample of the ramp has moved by one step,
        // so an output ramp is complete at k = 2399 and an input ramp, which starts at 484, at k =
        // 2883. Before the start the clamp holds the old gain, and after the end the new one.
        const int step = std::clamp(k - start + 1, 0, 2400);
        const float expected = 0.5f * (from + (to - from) * static_cast<float>(step) / 2400.0f);
        // The ramp adds its step sample by sample, so float rounding accumulates a little.
        ASSERT_NEAR(after.left[static_cast<std::size_t>(k)], expected, 1e-4f) << "sample " << k;
        ASSERT_EQ(after.right[static_cast<std::size_t>(k)], after.left[static_cast<std::size_t>(k)]);
    }
}

INSTANTIATE_TEST_SUITE_P(Steps, BlockDriverGainRamp,
                         ::testing::Values(RampCase{"OutputDown12", true, 0.0f, -12.0f},
                                           RampCase{"OutputUp6", true, -6.0f, 0.0f},
                                           RampCase{"InputDown12", false, 0.0f, -12.0f}));

TEST(BlockDriverMatch, ARackThatAdds6DbIsMatchedWithThe0_4sTimeConstantAndSilenceHoldsTheGain)
{
    pln::Settings settings = plntest::plainOutput();
    settings.outMatch = true;
    auto engine = plntest::preparedEngine(48000.0, settings);
    // runOutputStage takes no settings as an argument, and no block runs here to hand them over,
    // so they are put in place by hand.
    engine->settings = settings;

    // The output stage on its own: a dry sine and a rack contribution equal to it (+6 dB).
    const int subBlocks = 6 * 1500; // 6 s
    const auto sine = cskl::test::sine(subBlocks * 32, 220.0, 48000.0, 0.25f);
    float left[32], right[32];
    float outputPeak = 0.0f;
    for (int b = 0; b < subBlocks; ++b)
    {
        const float* dry = sine.data() + b * 32;
        // Wet equals dry, so their sum is twice the dry signal and the matching gain has to settle
        // at 0.5. The wet buffers are filled before each call to stay in step with the dry sine.
        std::copy_n(dry, 32, engine->wet[0]);
        std::copy_n(dry, 32, engine->wet[1]);
        engine->runOutputStage(left, right, dry, dry, 32);
        const double seconds = (b + 1) * 32 / 48000.0;
        // 600 sub-blocks are 19200 samples, or 0.4 s. The distance to 0.5 has then shrunk from 0.5
        // to 0.5 / e, which puts the gain at about 0.684.
        if (b == 599) // 0.4 s: one time constant from 1 toward 0.5
        {
            EXPECT_NEAR(engine->matchGain, 0.5 + 0.5 * std::exp(-seconds / 0.4), 0.01);
        }
        // Only the last 200 sub-blocks count, about 0.13 s or 29 periods of the sine: enough to
        // catch its peak, and late enough for the gain to have settled.
        if (b >= subBlocks - 200)
            outputPeak = std::max(outputPeak, cskl::test::peak(left, 32));
    }
    EXPECT_NEAR(engine->matchGain, 0.5f, 0.002f);
    EXPECT_NEAR(outputPeak, 0.25f, 0.002f); // back at the dry level
    EXPECT_NEAR(engine->readout.matchGainDb.load(), 0.0f, 1e-6f) << "only the block driver publishes it";

    // Silence: once the dry power has died away the slow powers stop following, and the gain
    // holds where it was.
    const float held = engine->matchGain;
    const float zeros[32] = {};
    std::fill_n(engine->wet[0], 32, 0.0f);
    std::fill_n(engine->wet[1], 32, 0.0f);
    // One second of silence comes first, because the slow powers may still move until the dry
    // power has died away. Their values are recorded only after it.
    for (int b = 0; b < 1500; ++b)
        engine->runOutputStage(left, right, zeros, zeros, 32);
    const float slowDry = engine->slowDry;
    const float slowWet = engine->slowWet;
    // The sine's mean square is 0.25 * 0.25 / 2 = 0.031. A value still above 0.01 shows that the
    // power was held and did not sink toward zero with the silence.
    EXPECT_GT(slowDry, 0.01f);
    for (int b = 0; b < 10 * 1500; ++b)
        engine->runOutputStage(left, right, zeros, zeros, 32);
    // Equality over ten more seconds of silence: the powers must stand still, not merely fall
    // slowly.
    EXPECT_EQ(engine->slowDry, slowDry);
    EXPECT_EQ(engine->slowWet, slowWet);
    EXPECT_NEAR(engine->matchGain, held, 1e-5f);
}

TEST(BlockDriverMatch, WithMatchOffTheGainReturnsTo1)
{
    pln::Settings settings = plntest::plainOutput();
    auto engine = plntest::preparedEngine(48000.0, settings);
    engine->settings = settings;
    // Starts the gain away from 1 by hand, as if matching had just been switched off.
    engine->matchGain = 0.5f;
    float left[32], right[32];
    const float zeros[32] = {};
    // After ten time constants 0.5 * exp(-10), about 2.3e-5, of the distance is left, which is
    // within the tolerance below.
    for (int b = 0; b < 6000; ++b) // 4 s: ten time constants
        engine->runOutputStage(left, right, zeros, zeros, 32);
    EXPECT_NEAR(engine->matchGain, 1.0f, 1e-4f);
}

TEST(BlockDriverMonoCheck, SumsBothSidesToTheMiddleWithin10Ms)
{
    pln::Settings settings = plntest::plainOutput();
    settings.mix = 0.0f;
    auto engine = plntest::preparedEngine(48000.0, settings);
    Buffer buffer = stereoNoise(1000, 21);
    // Fills the dry delay with stereo noise first, so that the sides already differ when the mono
    // check comes on.
    plntest::process(*engine, buffer, settings);

    settings.monoCheck = true;
    const Buffer input = stereoNoise(2000, 22);
    buffer = input;
    plntest::process(*engine, buffer, settings, {}, {2000, false});
    for (int n = 480; n < 2000; ++n) // 10 ms on: mono
        ASSERT_EQ(buffer.left[static_cast<std::size_t>(n)], buffer.right[static_cast<std::size_t>(n)]) << n;
    // Shortly after the switch the sides still differ, so the change to mono is gradual, and the
    // equality above does not come from two equal inputs.
    EXPECT_NE(buffer.left[10], buffer.right[10]);
}

// ---------------------------------------------------------------------------------------------
// Hold, preparation, real-time safety

TEST(BlockDriverHold, WhileHeldTheBlockKeepsThePreviousSnapshotAndLeavesTheOtherSoundWaiting)
{
    pln::Settings settings = plntest::plainOutput();
    settings.mix = 0.0f;
    auto engine = plntest::preparedEngine(48000.0, settings);
    engine->hold = true;
    // An offered sound is not in use yet: it waits as pending until a block that is not held takes
    // it over.
    engine->offerOther(pln::Settings{}, 0, true);

    pln::Settings changed = settings;
    changed.output = -12.0f;
    Buffer buffer{std::vector<float>(4000, 0.5f), std::vector<float>(4000, 0.5f)};
    plntest::process(*engine, buffer, changed);
    // The last sample lies well past a 50 ms gain ramp, so the new output level would show here if
    // the held block had taken the changed settings.
    EXPECT_FLOAT_EQ(buffer.left[3999], 0.5f);
    EXPECT_TRUE(engine->pending);
    EXPECT_FALSE(engine->hasOther);

    engine->hold = false;
    // The buffer is used again as it came out. Its first 484 samples are now silent, but the last
    // output sample comes from input sample 3515, which is still 0.5.
    plntest::process(*engine, buffer, changed);
    // The settings refused during the hold now apply: -12 dB turns 0.5 into about 0.126.
    EXPECT_NEAR(buffer.left[3999], 0.5f * std::pow(10.0f, -12.0f / 20.0f), 1e-6f);
    EXPECT_FALSE(engine->pending);
    EXPECT_TRUE(engine->hasOther);
}

TEST(BlockDriverPreparation, BeforePrepareTheBlockIsCleared)
{
    auto engine = std::make_unique<pln::Engine>();
    Buffer buffer = stereoNoise(700, 5);
    // The noise must be replaced by silence, not passed through, and the ring's write position
    // must not move.
    plntest::process(*engine, buffer, pln::Settings{});
    EXPECT_EQ(cskl::test::peak(buffer.left.data(), 700), 0.0f);
    EXPECT_EQ(cskl::test::peak(buffer.right.data(), 700), 0.0f);
    EXPECT_EQ(engine->ringWrite.load(), 0);
}

TEST(BlockDriverPreparation, ARateOf0Means48kAndASmallBlockMeans64)
{
    auto engine = std::make_unique<pln::Engine>();
    engine->prepare(0.0, 32, pln::Settings{});
    EXPECT_EQ(engine->sampleRate, 48000.0);
    EXPECT_EQ(engine->maxBlock, 64);
    EXPECT_EQ(engine->latency, 484);
    // The scratch buffer follows the raised block size of 64, not the 32 that was asked for.
    EXPECT_EQ(engine->scratch.size(), 64u);
}

TEST(BlockDriverSafety, AllocatesNothingAndTakesNoLockInAnyBlock)
{
    pln::Settings settings;
    settings.accidents = 2;
    settings.kaputt = 1.0f;
    settings.outMatch = true;
    auto engine = plntest::preparedEngine(44100.0, settings);
    pln::Settings other = settings;
    // The highest order number: eight modules have 8! = 40320 orders, numbered from 0.
    other.order = 40319;
    other.filterOn = true;
    engine->offerOther(other, 0, true);
    engine->reset();

    Buffer stereo = stereoNoise(44100, 31);
    Buffer mono{cskl::test::noise(44100, 32, 0.5f), {}};
    // Created after the engine and both buffers, since their own allocations would count. All that
    // runs from here to the checks must be free of allocations, the helpers included.
    cskl::test::AllocationGuard guard;
    // The passes move the morph from 0 to 0.9, turn the kick on and off, and stop the transport
    // after the second. Stereo, mono and bypassed blocks alternate on one engine, so changes
    // between them are covered as well.
    for (int pass = 0; pass < 4; ++pass)
    {
        settings.morph = 0.3f * static_cast<float>(pass);
        settings.kick = pass % 2 == 1;
        plntest::process(*engine, stereo, settings, plntest::transport(128.0, pass * 8.0, pass < 2), {700, true, 7u + pass});
        plntest::process(*engine, mono, settings, {}, {300, true, 9u + pass});
        float* pointers[2] = {stereo.left.data(), stereo.right.data()};
        engine->processBlockBypassed(pointers, 2, 512, 2);
    }
    EXPECT_EQ(guard.allocations(), 0u);
    EXPECT_EQ(guard.deallocations(), 0u);
}

TEST(BlockDriverSafety, NoiseWithRandomSettingsNeverGivesNaNOrInfinity)
{
    // The fixed seed lets a failing round be repeated. All sounds share this one generator, so
    // adding, removing or moving a draw changes every value drawn after it.
    std::mt19937 rng(2024);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    std::uniform_int_distribution<int> coin(0, 1);
    auto randomSound = [&] {
        pln::Settings s;
        for (const auto field : pln::kModuleSwitch)
            s.*field = coin(rng) == 1;
        s.solo = std::uniform_int_distribution<int>(-3, 7)(rng);
        // The three negative draws all become -1, so it comes up three times in eleven and each
        // value from 0 to 7 once.
        s.solo = s.solo < 0 ? -1 : s.solo;
        // Maps the draw onto the range from the entry's own minimum up to 1: with a minimum of
        // 0.2, a draw of 0.5 gives 0.6.
        for (const auto& entry : pln::law::crazy)
            s.*entry.field = entry.minimum + (1.0f - entry.minimum) * unit(rng);
        s.tapeAge = std::uniform_int_distribution<int>(0, 2)(rng);
        s.squashType = std::uniform_int_distribution<int>(0, 2)(rng);
        s.phaseRate = std::uniform_int_distribution<int>(0, 7)(rng);
        s.phaseType = coin(rng);
        s.filterRate = std::uniform_int_distribution<int>(0, 7)(rng);
        s.filterType = std::uniform_int_distribution<int>(0, 2)(rng);
        s.echoTime = std::uniform_int_distribution<int>(0, 9)(rng);
        s.echoStereo = std::uniform_int_distribution<int>(0, 2)(rng);
        s.spaceType = std::uniform_int_distribution<int>(0, 2)(rng);
        s.panRate = std::uniform_int_distribution<int>(0, 7)(rng);
        s.panShape = std::uniform_int_distribution<int>(0, 2)(rng);
        s.rotorSpeed = std::uniform_int_distribution<int>(0, 2)(rng);
        s.kaputt = unit(rng);
        s.kick = coin(rng) == 1;
        s.accidents = std::uniform_int_distribution<int>(0, 2)(rng);
        s.order = std::uniform_int_distribution<int>(0, 40319)(rng);
        s.mix = unit(rng);
        // From -12 to +12 dB, as for the input below.
        s.output = -12.0f + 24.0f * unit(rng);
        s.input = -12.0f + 24.0f * unit(rng);
        s.morph = unit(rng);
        s.morphAuto = coin(rng) == 1;
        s.morphShape = coin(rng);
        s.mixMorph = coin(rng) == 1;
        s.outLimit = coin(rng) == 1;
        s.outMatch = coin(rng) == 1;
        s.monoCheck = coin(rng) == 1;
        s.morphSync = coin(rng);
        s.morphBars = std::uniform_int_distribution<int>(0, 6)(rng);
        s.morphSeconds = 0.1f + 29.9f * unit(rng);
        return s;
    };

    auto engine = plntest::preparedEngine(48000.0, randomSound());
    engine->seed = 77;
    // The engine is kept across the rounds, so echoes and other state left by one sound run on
    // into the next, and the jump between two unrelated sounds is tested along with the sounds.
    for (int round = 0; round < 12; ++round)
    {
        // Offered before the block runs, so each round changes both the current and the other
        // sound.
        engine->offerOther(randomSound(), coin(rng), coin(rng) == 1);
        Buffer buffer = stereoNoise(24000, 100 + static_cast<std::uint32_t>(round), 1.0f);
        const pln::HostTime time = plntest::transport(60.0 + 120.0 * unit(rng), 4.0 * round, coin(rng) == 1);
        plntest::process(*engine, buffer, randomSound(), time, {1024, true, static_cast<unsigned>(round)});
        ASSERT_TRUE(cskl::test::allFinite(buffer.left.data(), buffer.size())) << "round " << round;
        ASSERT_TRUE(cskl::test::allFinite(buffer.right.data(), buffer.size())) << "round " << round;
        // Finite is not enough: a runaway feedback path could grow for a long time before it
        // overflows. The two gains together reach at most +24 dB, a factor of about 16, so 100
        // leaves room for the modules.
        ASSERT_LT(cskl::test::peak(buffer.left.data(), buffer.size()), 100.0f) << "round " << round;
    }
}

} // namespace
