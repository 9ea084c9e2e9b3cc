// What a host hears from the processor: latency, routing of the three voices,
// bypass, output gain, robustness and real-time safety.
#include "TrevassaRig.h"

#include "support/AllocationGuard.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

using trevassa_test::BlockPlan;
using trevassa_test::Channels;
using trevassa_test::Rig;
namespace sig = cskl::test;

namespace
{
    // Counted in samples, not milliseconds, because the tests add it straight to sample indices
    // whatever the rate. Changing it moves each expected impulse position below.
    constexpr int latency = 23;

    // Only the clean signal deck plays: the input delayed by the latency.
    void cleanSignalOnly (Rig& rig)
    {
        // Index 13 is the last of the fourteen presets. The exact comparisons against 1.0f and
        // 0.0f need it to leave the signal deck at unity gain without drive.
        rig.processor.setCurrentProgram (13);
    }

    // Pro page, signal muted, no modulation: each tape deck is a plain delay.
    void plainTapes (Rig& rig, float delayL, float delayR)
    {
        // The program has to be loaded first: loading one rewrites the parameters, so a value set
        // earlier would be lost.
        rig.processor.setCurrentProgram (13);
        rig.set ("s_mute", 1);
        rig.set ("l_mute", 0);
        rig.set ("r_mute", 0);
        // Delays are in milliseconds and add to the latency. At 48 kHz, 10 ms puts an impulse 480
        // samples after the 23 of the latency.
        rig.set ("l_delay", delayL);
        rig.set ("r_delay", delayR);
    }

    // Compares exactly, so even a tiny residue beside the impulse fails. A failed ASSERT leaves
    // only this helper, at the first wrong sample; the calling test carries on. The index must lie
    // inside the channel, otherwise the check merely asks for silence.
    void expectOnlyAt (const std::vector<float>& channel, int index, float value, const char* what)
    {
        for (int i = 0; i < (int) channel.size(); ++i)
            ASSERT_EQ (channel[(size_t) i], i == index ? value : 0.0f) << what << " sample " << i;
    }

    // The loop bounds come from the first argument, so the second needs at least as many channels
    // and samples. A result of exactly 0 is what callers use to demand identical renders.
    float maxAbsDifference (const Channels& a, const Channels& b)
    {
        float difference = 0.0f;

        for (size_t c = 0; c < a.size(); ++c)
            for (size_t i = 0; i < a[c].size(); ++i)
                difference = std::max (difference, std::abs (a[c][i] - b[c][i]));

        return difference;
    }

    // Neighbouring seeds give the two sides different noise, so mixing them up changes the result.
    Channels stereoNoise (int n, uint32_t seed)
    {
        return { sig::noise (n, seed, 0.5f), sig::noise (n, seed + 1, 0.5f) };
    }
}

TEST (TrevassaAudio, ReportsTheDecksLatencyBeforeAndAfterPreparation)
{
    // The latency is checked before prepare because a host may ask for it on a fresh instance.
    Rig rig;
    EXPECT_EQ (rig.processor.getLatencySamples(), latency);

    // The sample count stays put while the rate changes, so the delay in time shrinks: 23 samples
    // are about 0.52 ms at 44.1 kHz and 0.24 ms at 96 kHz.
    for (double rate : { 44100.0, 48000.0, 96000.0 })
    {
        rig.prepare (rate, 256);
        EXPECT_EQ (rig.processor.getLatencySamples(), latency) << rate;
    }

    EXPECT_DOUBLE_EQ (rig.processor.getTailLengthSeconds(), 0.2);
}

TEST (TrevassaAudio, InitProgramPassesEachInputChannelDelayedByTheLatency)
{
    Rig rig;
    cleanSignalOnly (rig);
    rig.prepare();

    auto out = rig.render ({ sig::impulse (400, 0), sig::impulse (400, 0) });
    expectOnlyAt (out[0], latency, 1.0f, "left");
    expectOnlyAt (out[1], latency, 1.0f, "right");

    // No crosstalk: each side keeps its own input.
    rig.processor.reset();
    // Positions, sizes and signs all differ between the sides. Left must peak at 28 with 0.5 and
    // right at 123 with -0.25, so any leak shows up as a nonzero sample at the other side's index.
    out = rig.render ({ sig::impulse (400, 5, 0.5f), sig::impulse (400, 100, -0.25f) });
    expectOnlyAt (out[0], 5 + latency, 0.5f, "left");
    expectOnlyAt (out[1], 100 + latency, -0.25f, "right");
}

TEST (TrevassaAudio, MonoInputReachesBothSidesOfTheSignalDeck)
{
    Rig rig (1);
    cleanSignalOnly (rig);
    rig.prepare();

    // One channel goes in and two come out, both with the impulse at 7 + 23 = 30.
    const auto out = rig.render ({ sig::impulse (300, 7) });
    expectOnlyAt (out[0], 7 + latency, 1.0f, "left");
    expectOnlyAt (out[1], 7 + latency, 1.0f, "right");
}

TEST (TrevassaAudio, TapeLHearsTheLeftInputAndTapeRTheRight)
{
    Rig rig;
    plainTapes (rig, 10.0f, 20.0f); // 480 and 960 samples at 48 kHz
    rig.prepare();

    // Left lands at 23 + 480 = 503 and right at 100 + 23 + 960 = 1083, both inside the 2048
    // samples. Unequal delays and start positions make swapped inputs or swapped tapes land
    // elsewhere.
    const auto out = rig.render ({ sig::impulse (2048, 0), sig::impulse (2048, 100) });
    // Default pans put Tape L hard left and Tape R hard right.
    expectOnlyAt (out[0], latency + 480, 1.0f, "left");
    expectOnlyAt (out[1], 100 + latency + 960, 1.0f, "right");
}

TEST (TrevassaAudio, MonoInputFeedsBothTapes)
{
    Rig rig (1);
    plainTapes (rig, 10.0f, 20.0f);
    rig.prepare (48000.0, 2048);

    // A host may leave anything in the buffer's second channel when the input is mono.
    juce::AudioBuffer<float> buffer (2, 2048);
    // The buffer's constructor does not initialise its samples, so both channels are cleared
    // before the impulse is written.
    buffer.clear();
    buffer.setSample (0, 0, 1.0f);
    // If the processor read this channel, the constant would spread over the whole output and fail
    // the zero checks.
    juce::FloatVectorOperations::fill (buffer.getWritePointer (1), 0.3f, 2048);
    juce::MidiBuffer midi;
    rig.processor.processBlock (buffer, midi);

    const auto left = std::vector<float> (buffer.getReadPointer (0), buffer.getReadPointer (0) + 2048);
    const auto right = std::vector<float> (buffer.getReadPointer (1), buffer.getReadPointer (1) + 2048);
    // The single impulse at 0 must appear at 503 through Tape L and at 983 through Tape R.
    expectOnlyAt (left, latency + 480, 1.0f, "left");
    expectOnlyAt (right, latency + 960, 1.0f, "right");
}

TEST (TrevassaAudio, HostBypassDelaysByTheReportedLatency)
{
    for (int inputs : { 1, 2 })
    {
        SCOPED_TRACE (inputs);
        Rig rig (inputs);
        // The starting program stays loaded on purpose: bypass has to give the plain delayed input
        // even though this preset would colour the sound.
        rig.prepare();

        Channels input (inputs == 1 ? 1 : 2, sig::impulse (200, 0));
        // The final argument selects the bypassed path. The 200 samples do not divide evenly by
        // 64, so the render also ends on a short block of 8.
        const auto out = rig.render (input, BlockPlan::fixed (64), true);
        expectOnlyAt (out[0], latency, 1.0f, "left");
        expectOnlyAt (out[1], latency, 1.0f, "right");
    }
}

TEST (TrevassaAudio, SwitchingToBypassKeepsTheSignalContinuous)
{
    // With the clean program the processed and the bypassed output are both the
    // input delayed by the latency, so the switch must be seamless.
    Rig rig;
    cleanSignalOnly (rig);
    rig.prepare (48000.0, 256);

    const int n = 2000;
    const Channels input { sig::noise (n, 3), sig::noise (n, 4) };
    Channels out (2, std::vector<float> ((size_t) n));
    juce::MidiBuffer midi;
    int blockIndex = 0;

    for (int start = 0; start < n; start += 100, ++blockIndex)
    {
        const int len = std::min (100, n - start);
        juce::AudioBuffer<float> buffer (2, len);

        for (int c = 0; c < 2; ++c)
            std::copy_n (input[(size_t) c].begin() + start, len, buffer.getWritePointer (c));

        // Switches path every three blocks of 100: blocks 3 to 5, 9 to 11 and 15 to 17 are
        // bypassed, the others processed.
        if ((blockIndex / 3) % 2 == 1)
            rig.processor.processBlockBypassed (buffer, midi);
        else
            rig.processor.processBlock (buffer, midi);

        for (int c = 0; c < 2; ++c)
            std::copy_n (buffer.getReadPointer (c), len, out[(size_t) c].begin() + start);
    }

    // Back from bypass, the decks have not heard the bypassed input: their
    // first latency samples still come from before the bypass.
    // Bypass runs over samples 300..599, 900..1199 and 1500..1799.
    auto justResumed = [] (int i) { return i >= 600 && i % 600 < latency; };

    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < n; ++i)
        {
            // Leaves out 600..622, 1200..1222 and 1800..1822 only. The way into bypass gets no
            // such allowance: sample 300 must equal input sample 277, so the bypass delay has to
            // be fed during normal processing too.
            if (justResumed (i))
                continue;

            // The first 23 samples are zero because nothing has been heard yet. After that the
            // match is exact, for both paths.
            ASSERT_EQ (out[(size_t) c][(size_t) i], i < latency ? 0.0f : input[(size_t) c][(size_t) (i - latency)])
                << "channel " << c << " sample " << i;
        }
}

TEST (TrevassaAudio, SupportsStereoOutputFromMonoOrStereoInputOnly)
{
    using Set = juce::AudioChannelSet;
    struct Row { Set in, out; bool supported; };
    // The output has to be stereo in each accepted row. The disabled rows matter as well: a layout
    // without input, or without output, is refused rather than treated as a default.
    const Row rows[] = {
        { Set::mono(), Set::stereo(), true },
        { Set::stereo(), Set::stereo(), true },
        { Set::mono(), Set::mono(), false },
        { Set::stereo(), Set::mono(), false },
        { Set::disabled(), Set::stereo(), false },
        { Set::create5point1(), Set::stereo(), false },
        { Set::stereo(), Set::create5point1(), false },
        { Set::stereo(), Set::disabled(), false },
    };

    TrevassaProcessor processor;

    for (const auto& row : rows)
    {
        // The framework rejects a layout whose bus counts differ from the processor's own, so one
        // bus is added each way to let the channel sets decide.
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (row.in);
        layout.outputBuses.add (row.out);
        EXPECT_EQ (processor.checkBusesLayoutSupported (layout), row.supported)
            << row.in.getDescription() << " -> " << row.out.getDescription();
    }
}

TEST (TrevassaAudio, EasyPageIgnoresTheTapesProMotion)
{
    const auto input = stereoNoise (24000, 11);

    // Each render gets a fresh rig, so no tape history carries over. The change comes after the
    // program, which would overwrite it, and before prepare, so it holds from the first sample.
    auto renderWith = [&] (const std::function<void (Rig&)>& change)
    {
        Rig rig;
        rig.processor.setCurrentProgram (0); // an Easy preset
        change (rig);
        rig.prepare();
        return rig.render (input);
    };

    const auto reference = renderWith ([] (Rig&) {});

    const auto proMotionMoved = renderWith ([] (Rig& rig)
    {
        for (const char* deck : { "l_", "r_" })
        {
            rig.set (juce::String (deck) + "delay", 77.0f);
            rig.set (juce::String (deck) + "rate", 2.5f);
            rig.set (juce::String (deck) + "depth", 9.0f);
            rig.set (juce::String (deck) + "wow", 80.0f);
            rig.set (juce::String (deck) + "flutter", 60.0f);
        }
    });
    EXPECT_EQ (maxAbsDifference (reference, proMotionMoved), 0.0f);

    // The decks' own drive, cuts, level and pan still act on the Easy page.
    const char* shared[][2] = { { "l_drive", "70" }, { "r_lowcut", "300" }, { "l_highcut", "4000" },
                                { "r_level", "-12" }, { "l_pan", "0" }, { "r_shape", "2" } };

    // The values are held as text so that each id and its number fit in one array of strings; they
    // are turned into floats when set.
    for (const auto& [id, text] : shared)
    {
        // The copies in the capture list are needed because C++17 does not let a lambda capture
        // structured bindings directly.
        const auto moved = renderWith ([id = id, text = text] (Rig& rig) { rig.set (id, juce::String (text).getFloatValue()); });
        EXPECT_GT (maxAbsDifference (reference, moved), 1.0e-3f) << id;
    }

    // On the Pro page the same motion change is heard.
    const auto proReference = renderWith ([] (Rig& rig) { rig.set ("mode", 1); });
    // Both renders move the same Easy preset to the Pro page, so only l_delay, going from 18 to 77
    // ms, can tell them apart.
    const auto proMoved = renderWith ([] (Rig& rig) { rig.set ("mode", 1); rig.set ("l_delay", 77.0f); });
    EXPECT_GT (maxAbsDifference (proReference, proMoved), 1.0e-3f);
}

TEST (TrevassaAudio, OutputGainGlidesAlongAStraightLineInDecibels)
{
    Rig rig;
    cleanSignalOnly (rig);
    rig.prepare();

    const int n = 4096;
    // A constant input of 1.0 makes each output sample equal to the gain applied to it.
    const Channels dc (2, std::vector<float> ((size_t) n, 1.0f));
    // The test for equality fires only if a block starts exactly at 1024, so the default block
    // plan must have a boundary there.
    rig.host->beforeBlock = [&rig] (std::int64_t position, int) {
        if (position == 1024)
            rig.set ("output", -12.0f);
    };
    const auto out = rig.render (dc);

    const int ramp = (int) std::floor (0.03 * 48000.0); // 1440 samples

    for (int i = latency; i < 1024; ++i)
        ASSERT_EQ (out[0][(size_t) i], 1.0f) << i;

    for (int k = 0; k < ramp; ++k)
    {
        // The glide is expected from sample 1024 itself, not 23 samples later, because the gain
        // acts after the latency.
        const double db = 20.0 * std::log10 ((double) out[1][(size_t) (1024 + k)]);
        // The first sample has already moved one step, -12 / 1440 or about -0.008 dB. Halfway, at
        // k = 719, the level is -6 dB, and k = 1439 reaches -12 dB.
        ASSERT_NEAR (db, -12.0 * (k + 1) / ramp, 0.01) << k;
    }

    // -12 dB is 10^(-12 / 20) = 10^-0.6, about 0.251.
    const float target = std::pow (10.0f, -0.6f);

    for (int i = 1024 + ramp; i < n; ++i)
        ASSERT_NEAR (out[0][(size_t) i], target, 1.0e-6f) << i;
}

TEST (TrevassaAudio, MutingAllThreeDecksFadesToSilence)
{
    Rig rig;
    rig.processor.setCurrentProgram (0);
    rig.prepare();

    const auto input = stereoNoise (48000, 5);
    // 9600 is 20 blocks of 480, so a block does start there and the mutes are set, 0.2 s into the
    // render.
    rig.host->beforeBlock = [&rig] (std::int64_t position, int) {
        if (position == 9600)
            for (const char* id : { "s_mute", "l_mute", "r_mute" })
                rig.set (id, 1.0f);
    };
    const auto out = rig.render (input, BlockPlan::fixed (480));

    // Samples 4800 to 9599 come before the mute and prove there was sound to fade.
    EXPECT_GT (sig::peak (out[0].data() + 4800, 4800), 0.1f);
    // Not cut off at once: the mutes ramp over about 20 ms.
    EXPECT_GT (sig::peak (out[0].data() + 9600 + 200, 100) + sig::peak (out[1].data() + 9600 + 200, 100), 0.01f);

    // Looks from sample 33600 to the end, half a second after the mute, when the ramps and the
    // tapes' delayed sound are long over.
    for (int c = 0; c < 2; ++c)
        EXPECT_LT (sig::peak (out[(size_t) c].data() + 9600 + 24000, 48000 - 9600 - 24000), 1.0e-6f);

    EXPECT_FALSE (rig.processor.readout.tapeActive[0].load());
    EXPECT_FALSE (rig.processor.readout.tapeActive[1].load());
}

TEST (TrevassaAudio, PublishesTheTapesHeadDelaysAndSpeeds)
{
    Rig rig;
    plainTapes (rig, 10.0f, 25.0f);
    rig.set ("r_mute", 1.0f);
    rig.prepare();

    // Prepare publishes resting values: Tape R counts as active although it is already muted. The
    // mute shows up only after a block has been processed.
    EXPECT_FLOAT_EQ (rig.processor.readout.tapeSpeed[0].load(), 1.0f);
    EXPECT_TRUE (rig.processor.readout.tapeActive[1].load());

    rig.render (stereoNoise (2048, 1));
    // The published delay leaves out the latency: 10 ms, not the 10.48 ms that 23 more samples
    // would make. A muted tape still reports its head position.
    EXPECT_NEAR (rig.processor.readout.headDelayMs[0].load(), 10.0f, 1e-4f);
    EXPECT_NEAR (rig.processor.readout.headDelayMs[1].load(), 25.0f, 1e-4f);
    EXPECT_FLOAT_EQ (rig.processor.readout.tapeSpeed[0].load(), 1.0f);
    EXPECT_TRUE (rig.processor.readout.tapeActive[0].load());
    EXPECT_FALSE (rig.processor.readout.tapeActive[1].load());

    // An empty block leaves the published values alone.
    rig.processor.readout.headDelayMs[0] = -1.0f;
    // The -1 written above is a marker that no real delay gives, so it survives only if the empty
    // block writes nothing.
    juce::AudioBuffer<float> empty (2, 0);
    juce::MidiBuffer midi;
    rig.processor.processBlock (empty, midi);
    EXPECT_EQ (rig.processor.readout.headDelayMs[0].load(), -1.0f);
}

TEST (TrevassaAudio, BlocksLongerThanPreparedSoundTheSameAsPreparedSizeBlocks)
{
    const auto input = stereoNoise (16384, 21);

    auto renderIn = [&] (int blockSize)
    {
        Rig rig;
        rig.processor.setCurrentProgram (9); // long modulated delays, drive, cuts
        rig.prepare (48000.0, 512);
        return rig.render (input, BlockPlan::fixed (blockSize));
    };

    const auto reference = renderIn (512);
    // 4096 is eight times the prepared 512 and 16384 is the whole input in one call. Splitting
    // must fall on the reference's block boundaries and carry all state across, since not one bit
    // of difference is allowed.
    EXPECT_EQ (maxAbsDifference (reference, renderIn (4096)), 0.0f);
    EXPECT_EQ (maxAbsDifference (reference, renderIn (16384)), 0.0f);
}

TEST (TrevassaAudio, NoiseUnderRandomAutomationInRandomBlocksStaysFiniteAndAllocatesNothing)
{
    for (int inputs : { 2, 1 })
    {
        SCOPED_TRACE (inputs);
        Rig rig (inputs);
        rig.prepare (48000.0, 512);

        std::mt19937 rng (4711 + (unsigned) inputs);
        // Both ends are included, so this covers 44 parameters. The bound has to follow the
        // parameter count: too high reads past the list, too low leaves parameters untested.
        std::uniform_int_distribution<int> parameterIndex (0, 43);
        std::uniform_real_distribution<float> normalised (0.0f, 1.0f);
        const auto& parameters = rig.processor.getParameters();

        // Three random changes before each block, possibly to the same parameter twice. The
        // generator's fixed seed keeps a failure repeatable.
        rig.host->beforeBlock = [&] (std::int64_t, int) {
            for (int k = 0; k < 3; ++k)
                parameters[parameterIndex (rng)]->setValueNotifyingHost (normalised (rng));
        };

        // Blocks from 1 to 4096 samples, prepared for 512: longer blocks go in chunks.
        const int n = 48000 * 10;
        const auto out = rig.render (stereoNoise (n, 77), BlockPlan::random (1, 4096, 12));

        EXPECT_TRUE (sig::allFinite (out[0].data(), n));
        EXPECT_TRUE (sig::allFinite (out[1].data(), n));
        // Silence would also be finite, so the output must carry some level for the checks above
        // to mean anything.
        EXPECT_GT (sig::rms (out[0].data(), n) + sig::rms (out[1].data(), n), 0.01);
        EXPECT_EQ (rig.host->allocationsInLastRender(), 0u);
    }
}

TEST (TrevassaAudio, BlockFunctionsAllocateNothing)
{
    // Pairs an Easy preset with stereo input and a Pro preset with mono input, to cover both pages
    // and both input layouts.
    for (int program : { 0, 9 })
    {
        Rig rig (program == 0 ? 2 : 1);
        rig.processor.setCurrentProgram (program);
        rig.prepare (48000.0, 512);

        juce::AudioBuffer<float> buffer (2, 2048);
        juce::MidiBuffer midi;
        const auto noise = sig::noise (2048, 9);

        for (int c = 0; c < 2; ++c)
            std::copy (noise.begin(), noise.end(), buffer.getWritePointer (c));

        rig.set ("output", -6.0f); // a running output ramp as well

        // Counting starts here. The rig, buffers, noise and parameter change are set up earlier so
        // that their own allocations are not counted.
        cskl::test::AllocationGuard guard;
        // The order covers both transitions, into bypass and back out, while the output ramp is
        // still fresh.
        rig.processor.processBlock (buffer, midi);       // longer than prepared
        rig.processor.processBlockBypassed (buffer, midi);
        rig.processor.processBlock (buffer, midi);
        EXPECT_EQ (guard.allocations(), 0u) << program;
        EXPECT_EQ (guard.deallocations(), 0u) << program;
    }
}

TEST (TrevassaAudio, SwitchingToEasyKeepsTheSound)
{
    const auto input = stereoNoise (24000, 31);

    for (int program : { 7, 8, 10, 12 })
    {
        Rig pro;
        pro.processor.setCurrentProgram (program);
        pro.prepare();

        Rig easy;
        easy.processor.setCurrentProgram (program);
        // Both rigs hold the same Pro preset; only this one is converted, and before prepare, so
        // neither render contains a page change.
        easy.processor.switchToEasy();
        // Without this check a switch that did nothing would compare Pro with Pro and pass.
        ASSERT_LT (easy.value ("mode"), 0.5f);
        easy.prepare();

        // Only float rounding of the delays may differ.
        EXPECT_LT (maxAbsDifference (pro.render (input), easy.render (input)), 1.0e-3f) << program;
    }
}
