// What a listener and a host hear: the two decks' exact delays in every accepted
// layout, a mono output that ignores pan and spread, the delayed bypass, the output
// gain ramp, oversize blocks, and robustness against broken input and parameters.
#include "BrevinoxRig.h"

#include "support/Signals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using brevinox_test::BlockPlan;
using brevinox_test::Channels;
using brevinox_test::Rig;
namespace sig = cskl::test;

namespace
{
    // The number of samples by which the output trails the input. A deck's own delay comes on top:
    // 10 ms is 480 samples at 48 kHz, so that impulse is expected at 23 + 480 = 503.
    constexpr int latency = 23;

    // The init program with the double switched on as a plain 10 ms delay.
    void initWithDoubleAt10ms (Rig& rig)
    {
        rig.processor.setCurrentProgram (13);
        rig.set ("b_mute", 0);
        rig.set ("b_delay", 10);
    }

    // Checks every sample, so a stray click or echo fails as surely as a missing impulse, and an
    // empty position list demands silence. ASSERT_NEAR leaves this helper at the first bad sample
    // but not the calling test, which carries on with its next check.
    void expectImpulsesOnlyAt (const std::vector<float>& channel, std::initializer_list<int> positions, float tolerance,
                               const char* what, float height = 1.0f)
    {
        for (int i = 0; i < (int) channel.size(); ++i)
        {
            const bool expected = std::find (positions.begin(), positions.end(), i) != positions.end();
            ASSERT_NEAR (channel[(size_t) i], expected ? height : 0.0f, tolerance) << what << " sample " << i;
        }
    }

    // The framework asserts when a host sends a non-finite value; here that is the point.
    struct FrameworkAssertionsSilenced
    {
        // A member initialiser runs before the constructor body, so the logger is remembered
        // before it is cleared. The destructor puts it back however the scope is left.
        juce::Logger* saved = juce::Logger::getCurrentLogger();
        FrameworkAssertionsSilenced() { juce::Logger::setCurrentLogger (nullptr); }
        ~FrameworkAssertionsSilenced() { juce::Logger::setCurrentLogger (saved); }
    };

    // The loop bounds come from the first argument, so the second needs at least as many channels
    // and samples.
    float maxAbsDifference (const Channels& a, const Channels& b)
    {
        float difference = 0.0f;

        for (size_t c = 0; c < a.size(); ++c)
            for (size_t i = 0; i < a[c].size(); ++i)
                difference = std::max (difference, std::abs (a[c][i] - b[c][i]));

        return difference;
    }

    // Each channel gets its own seed, so left and right differ and a swap or a mix of the two
    // shows. The same arguments are used again wherever two renders must hear the same input.
    Channels noiseChannels (int numChannels, int n, uint32_t seed)
    {
        Channels input;

        for (int c = 0; c < numChannels; ++c)
            input.push_back (sig::noise (n, seed + (uint32_t) c, 0.5f));

        return input;
    }
}

TEST (BrevinoxAudio, InitProgramWithTheDoubleGivesUnityImpulsesAtTheLatencyAndTenMillisecondsLater)
{
    const struct { int inputs, outputs; } layouts[] = { { 2, 2 }, { 1, 2 }, { 1, 1 } };

    for (const auto& layout : layouts)
    {
        Rig rig;
        // The parameters go in before prepare. A value set while audio runs may ramp, as the
        // output gain test shows, and the impulses would then miss their exact height.
        initWithDoubleAt10ms (rig);
        ASSERT_TRUE (rig.prepare (layout.inputs, layout.outputs));

        Channels input;
        for (int c = 0; c < layout.inputs; ++c)
            input.push_back (sig::impulse (2048));

        const auto output = rig.render (input);
        ASSERT_EQ ((int) output.size(), layout.outputs);

        // Both decks must arrive at height 1 in every layout, at samples 23 and 503. A mono output
        // therefore neither halves nor doubles a deck, and a mono input reaches both sides at full
        // level.
        for (const auto& channel : output)
            expectImpulsesOnlyAt (channel, { latency, latency + 480 }, 1e-6f, "impulse");
    }
}

TEST (BrevinoxAudio, MonoOutputIgnoresPanAndSpread)
{
    // Each call builds a new rig and plays the same seeded noise, so the three arguments are the
    // only thing that can make two renders differ.
    auto renderMono = [] (float panA, float panB, float spread)
    {
        Rig rig;
        rig.processor.setCurrentProgram (0); // Easy: Deck B moving, driven
        rig.set ("a_pan", panA);
        rig.set ("b_pan", panB);
        rig.set ("spread", spread);
        rig.prepare (1, 1);
        return rig.render ({ sig::noise (9600, 7, 0.5f) });
    };

    const auto centred = renderMono (0, 0, 0);
    // Two silent renders would also be equal, so the level check first proves that there is sound
    // to compare.
    EXPECT_GT (sig::rms (centred[0].data(), (int) centred[0].size()), 0.1);
    // The limit is exactly zero, not a small tolerance: pan and spread must not enter the mono sum
    // at all, not even as a rounding error.
    EXPECT_EQ (maxAbsDifference (centred, renderMono (-100, 60, 0)), 0.0f);
    EXPECT_EQ (maxAbsDifference (centred, renderMono (40, -100, 80)), 0.0f);
}

TEST (BrevinoxAudio, StereoOutputPansADeckAsABalance)
{
    Rig rig;
    rig.processor.setCurrentProgram (13); // Deck A alone, clean
    rig.set ("a_pan", -100);
    ASSERT_TRUE (rig.prepare (2, 2));
    const auto output = rig.render ({ sig::impulse (1024), sig::impulse (1024) });

    // The balance law keeps the power: a deck panned hard left plays 3 dB louder there.
    expectImpulsesOnlyAt (output[0], { latency }, 1e-5f, "left", std::sqrt (2.0f));
    // Centred, a deck plays 1 on each side, a power of 1 + 1 = 2. Hard left it plays the square
    // root of 2 on one side, again a power of 2. The empty list demands silence on the right.
    expectImpulsesOnlyAt (output[1], {}, 1e-6f, "right");
}

TEST (BrevinoxAudio, BypassIsTheInputDelayedByTheLatencyOnEveryOutput)
{
    const struct { int inputs, outputs; } layouts[] = { { 2, 2 }, { 1, 2 }, { 1, 1 } };

    for (const auto& layout : layouts)
    {
        Rig rig;
        ASSERT_TRUE (rig.prepare (layout.inputs, layout.outputs));

        Channels input;
        // The impulses sit at 100 and 107, so swapped or summed channels land on the wrong sample.
        for (int c = 0; c < layout.inputs; ++c)
            input.push_back (sig::impulse (1024, 100 + 7 * c));

        const auto output = rig.render (input, BlockPlan::random (1, 300, 3), true);

        // With two inputs the impulses are due at 123 and 130. With one input std::min picks
        // channel 0 for both sides, so both are due at 123. The tolerance is zero because bypass
        // must pass the samples on unchanged, whatever the block sizes.
        for (int c = 0; c < layout.outputs; ++c)
        {
            // A mono input feeds both sides.
            const int at = 100 + 7 * std::min (c, layout.inputs - 1) + latency;
            expectImpulsesOnlyAt (output[(size_t) c], { at }, 0.0f, "bypass");
        }
    }
}

TEST (BrevinoxAudio, OutputGainIsExactlyUnityAtZeroAndRampsOverThirtyMilliseconds)
{
    Rig rig;
    rig.processor.setCurrentProgram (13);
    // At 44.1 kHz the 30 ms ramp is 1323 samples long, so one block of 4096 holds all of it and
    // the settled level after it.
    ASSERT_TRUE (rig.prepare (1, 1, 44100.0, 4096));
    const auto dc = std::vector<float> (4096, 0.25f);
    auto first = rig.render ({ dc }, BlockPlan::fixed (4096));
    // Sample 1000 is far past the latency, so the constant input must come through with no
    // rounding at all.
    EXPECT_EQ (first[0][1000], 0.25f);

    // The gain changes between two renders of the same rig, so the ramp starts at sample 0 of the
    // second one.
    rig.set ("output", 6);
    const auto ramp = rig.render ({ dc }, BlockPlan::fixed (4096))[0];
    const float target = 0.25f * std::pow (10.0f, 6.0f / 20.0f);

    // Multiplicative: the gain's decibels rise in a straight line over 1323 samples.
    EXPECT_NEAR (20.0f * std::log10 (ramp[661] / 0.25f), 3.0f, 0.02f);
    // At sample 1300 the gain is at 6 * 1300 / 1323, about 5.9 dB, roughly 1.2 % under the target,
    // so a ramp that ends too early fails here. Sample 1400 lies past the end and must have
    // arrived.
    EXPECT_LT (ramp[1300], target * 0.999f);
    EXPECT_NEAR (ramp[1400], target, target * 1e-5f);
}

TEST (BrevinoxAudio, OversizeAndRandomBlocksSoundLikeThePreparedSize)
{
    // The comparison only works if the random wobble starts alike in every new rig and advances
    // with the samples, not with the number of blocks.
    auto renderWith = [] (const BlockPlan& plan)
    {
        Rig rig;
        rig.processor.setCurrentProgram (5); // random wobble, spread, drive
        rig.prepare (2, 2, 48000.0, 256);
        return rig.render (noiseChannels (2, 20000, 11), plan);
    };

    const auto reference = renderWith (BlockPlan::fixed (256));
    // The sizes 1000 and 3000 exceed the prepared 256, 17 puts the block edges at odd places, and
    // 0 is a call without samples in the middle of the stream.
    EXPECT_LT (maxAbsDifference (reference, renderWith (BlockPlan::cycling ({ 1000, 3000, 17, 0, 256 }))), 1e-5f);
    EXPECT_LT (maxAbsDifference (reference, renderWith (BlockPlan::random (1, 256, 5))), 1e-5f);
}

TEST (BrevinoxAudio, NonFiniteParametersAreReadAsTheLastFiniteValue)
{
    auto renderWithHostValues = [] (bool broken)
    {
        Rig rig;
        rig.processor.setCurrentProgram (6);
        rig.prepare (2, 2);
        // The hook runs ahead of every block. Up to sample 2048 both renders get normal values, so
        // there is a last finite value to fall back on.
        rig.host->beforeBlock = [&rig, broken] (std::int64_t start, int)
        {
            if (! broken || start < 2048)
                return;

            // What a broken host sends through setValue, after normal values.
            const float values[] = { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                                     -std::numeric_limits<float>::infinity() };
            // Counts only the float parameters, which take NaN, plus infinity and minus infinity
            // in turn. Other parameter types are passed over by the cast.
            int i = 0;
            const FrameworkAssertionsSilenced silenced;

            for (auto* parameter : rig.processor.getParameters())
                if (dynamic_cast<juce::AudioParameterFloat*> (parameter) != nullptr)
                    parameter->setValue (values[i++ % 3]);
        };
        return rig.render (noiseChannels (2, 8192, 3));
    };

    const auto broken = renderWithHostValues (true);

    // Finiteness is asserted first because std::max keeps its old maximum when the new difference
    // is NaN, so the comparison below could not notice one.
    for (const auto& channel : broken)
        ASSERT_TRUE (sig::allFinite (channel.data(), (int) channel.size()));

    // Nothing changed audibly: every deck and the output kept their last finite values.
    EXPECT_LT (maxAbsDifference (broken, renderWithHostValues (false)), 1e-6f);
}

TEST (BrevinoxAudio, NonFiniteInputIsHeardAsSilence)
{
    Rig rig;
    rig.processor.setCurrentProgram (4);
    ASSERT_TRUE (rig.prepare (2, 2));
    auto input = noiseChannels (2, 4096, 5);
    // The two bad samples differ in kind, channel and position. The whole output is checked,
    // because a value caught in a delay line or a filter would surface long after its input
    // sample.
    input[0][100] = std::numeric_limits<float>::quiet_NaN();
    input[1][200] = std::numeric_limits<float>::infinity();
    const auto output = rig.render (input, BlockPlan::random (1, 512, 9));

    for (const auto& channel : output)
        EXPECT_TRUE (sig::allFinite (channel.data(), (int) channel.size()));
}

TEST (BrevinoxAudio, EmptyBlocksChangeNothingAndThePublishedValuesFollowTheDecks)
{
    Rig rig;
    rig.processor.setCurrentProgram (0);
    rig.set ("a_mute", 1);
    ASSERT_TRUE (rig.prepare (2, 2));
    rig.render (noiseChannels (2, 4096, 1));

    // Index 0 of the published values is Deck A and index 1 is Deck B. Deck A was muted before
    // prepare, so its tape must read as inactive.
    const float head = rig.processor.readout.headDelayMs[1].load();
    EXPECT_NEAR (head, 18.0f, 2.0f); // the Easy delay of "Classic ADT" plus its motion
    EXPECT_FALSE (rig.processor.readout.tapeActive[0].load());
    EXPECT_TRUE (rig.processor.readout.tapeActive[1].load());

    // Unmuting gives the next block something new to publish. The block is empty, so the old
    // values must stay, including the inactive state of Deck A.
    rig.set ("a_mute", 0);
    juce::AudioBuffer<float> empty (2, 0);
    juce::MidiBuffer midi;
    rig.processor.processBlock (empty, midi);
    EXPECT_EQ (rig.processor.readout.headDelayMs[1].load(), head);
    EXPECT_FALSE (rig.processor.readout.tapeActive[0].load());
}
