/*
 * Checks that a bypassed engine is a pure delay: the output equals the input moved by the latency,
 * bit for bit, with no fade or gain. Signals are processed in place, in seeded random block sizes,
 * so no result may depend on where the host splits the audio. One test measures the delay with
 * impulses for several layouts, one runs an engine that was never prepared, and one swaps between
 * the bypassed and the normal block function in mid-stream.
 */
#include "EngineSteps.h"

#include "pellonar/engine/Engine.h"

#include "support/Signals.h"

#include <gtest/gtest.h>

#include <ostream>
#include <random>

namespace
{

using plntest::Buffer;

// Runs a buffer through the bypassed block function in host blocks of random sizes.
void bypass(pln::Engine& engine, Buffer& buffer, int inputChannels, unsigned seed = 3)
{
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> size(1, 700);
    for (int pos = 0; pos < buffer.size();)
    {
        // The last block is cut to what is left, so the pointers never run past the buffer; a size
        // of at least 1 keeps the loop moving.
        const int n = std::min(size(rng), buffer.size() - pos);
        float* pointers[2] = {buffer.left.data() + pos, buffer.channels() == 2 ? buffer.right.data() + pos : nullptr};
        engine.processBlockBypassed(pointers, buffer.channels(), n, inputChannels);
        pos += n;
    }
}

struct BypassCase
{
    const char* name;
    double sampleRate;
    int latency;
    int channels;
    int inputChannels;

    // GoogleTest prints a parameter through this operator, so a failing case shows its name.
    friend std::ostream& operator<<(std::ostream& out, const BypassCase& c) { return out << c.name; }
};

class BypassDelay : public ::testing::TestWithParam<BypassCase>
{
};

TEST_P(BypassDelay, AnImpulseComesOutAtExactlyTheLatency)
{
    const auto c = GetParam();
    auto engine = plntest::preparedEngine(c.sampleRate);
    // Every position expected below is built on this number, so a mismatch ends the test here.
    ASSERT_EQ(engine->latency, c.latency);

    // Leaves room for the longest delay in the table: an impulse at 100 with a latency of 964
    // comes out at 1064.
    const int length = 3000;
    Buffer buffer{cskl::test::impulse(length, 100, 0.8f), {}};
    // Another place and sign than on the left, so swapped or wrongly copied sides show up.
    if (c.channels == 2)
        buffer.right = cskl::test::impulse(length, 250, -0.5f);
    bypass(*engine, buffer, c.inputChannels);

    EXPECT_EQ(cskl::test::firstNonZero(buffer.left.data(), length), 100 + c.latency);
    EXPECT_EQ(buffer.left[static_cast<std::size_t>(100 + c.latency)], 0.8f);
    // With the first non-zero sample already known to be the impulse, the peak shows that nothing
    // louder follows it.
    EXPECT_EQ(cskl::test::peak(buffer.left.data(), length), 0.8f);
    if (c.channels == 2)
    {
        // A mono input is heard on both sides; a stereo input keeps its right channel.
        const int at = c.inputChannels < 2 ? 100 : 250;
        const float value = c.inputChannels < 2 ? 0.8f : -0.5f;
        EXPECT_EQ(cskl::test::firstNonZero(buffer.right.data(), length), at + c.latency);
        EXPECT_EQ(buffer.right[static_cast<std::size_t>(at + c.latency)], value);
    }
}

INSTANTIATE_TEST_SUITE_P(Layouts, BypassDelay,
                         ::testing::Values(BypassCase{"StereoAt48k", 48000.0, 484, 2, 2},
                                           BypassCase{"StereoAt44k1", 44100.0, 445, 2, 2},
                                           BypassCase{"MonoBufferAt48k", 48000.0, 484, 1, 1},
                                           BypassCase{"MonoInputStereoOutputAt96k", 96000.0, 964, 2, 1}));

TEST(Bypass, BeforePreparationTheBufferIsLeftUnchanged)
{
    auto engine = std::make_unique<pln::Engine>();
    const Buffer input{cskl::test::noise(1000, 1), cskl::test::noise(1000, 2)};
    Buffer buffer = input;
    bypass(*engine, buffer, 2);
    EXPECT_EQ(buffer.left, input.left);
    EXPECT_EQ(buffer.right, input.right);
}

TEST(Bypass, SwitchingBetweenBypassedAndProcessedBlocksKeepsOneUnbrokenDelay)
{
    pln::Settings settings = plntest::plainOutput();
    settings.mix = 0.0f; // the processed block passes the dry path only
    auto engine = plntest::preparedEngine(48000.0, settings);

    const int length = 20000;
    const Buffer input{cskl::test::noise(length, 7), cskl::test::noise(length, 8)};
    Buffer buffer = input;
    std::mt19937 rng(11);
    std::uniform_int_distribution<int> size(1, 900);
    for (int pos = 0, block = 0; pos < length; ++block)
    {
        const int n = std::min(size(rng), length - pos);
        float* pointers[2] = {buffer.left.data() + pos, buffer.right.data() + pos};
        // Blocks 1, 4, 7 and so on are bypassed, so the stream switches in both directions. Both
        // functions must feed and read the same delay history, or the samples after a switch would
        // not match.
        if (block % 3 == 1)
            engine->processBlockBypassed(pointers, 2, n, 2);
        else
            engine->processBlock(pointers, 2, n, 2, 2, settings, {});
        pos += n;
    }
    for (int n = 0; n < length; ++n)
    {
        const auto i = static_cast<std::size_t>(n);
        // The delay starts out silent, so samples 0 to 483 are zero and sample 484 is input sample
        // 0. The condition also keeps the unsigned index from wrapping below zero.
        ASSERT_EQ(buffer.left[i], n < 484 ? 0.0f : input.left[i - 484]) << n;
        ASSERT_EQ(buffer.right[i], n < 484 ? 0.0f : input.right[i - 484]) << n;
    }
}

} // namespace
