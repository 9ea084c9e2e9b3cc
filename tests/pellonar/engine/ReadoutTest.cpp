/*
 * Checks the values the engine publishes for an editor to display. Each test sets up an engine,
 * pushes blocks through it with plntest::process, then reads the engine's atomics directly, as an
 * editor would. Maxima that are held until someone takes them are cleared by exchange(0), while
 * other state is read with load(). The last test differs from the rest: a second thread reads the
 * display values and writes the editor's controls while audio is still being processed.
 */
#include "EngineSteps.h"

#include "pellonar/engine/ChainOrder.h"
#include "pellonar/engine/Engine.h"
#include "pellonar/engine/Law.h"

#include "support/Signals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <thread>

namespace
{

using plntest::Buffer;

Buffer constant(int length, float left, float right)
{
    return {std::vector<float>(static_cast<std::size_t>(length), left),
            std::vector<float>(static_cast<std::size_t>(length), right)};
}

TEST(ReadoutPeaks, HoldTheLargestValuesUntilTheEditorTakesThem)
{
    pln::Settings settings = plntest::plainOutput();
    // With the mix at 0 the expected peaks are simply the magnitudes of the input constants, so
    // the right channel's -0.6 reads as 0.6.
    settings.mix = 0.0f;
    auto engine = plntest::preparedEngine(48000.0, settings);
    pln::Readout& r = engine->readout;

    Buffer loud = constant(2000, 0.8f, -0.6f);
    plntest::process(*engine, loud, settings);
    // This run must outlast the engine's latency, so that loud samples still in the delay come out
    // before the take below. Otherwise they would surface in the later 512-sample block and lift
    // its peaks above 0.1.
    Buffer quiet = constant(4000, 0.1f, 0.1f);
    plntest::process(*engine, quiet, settings);

    // No editor took them: the loud block's maxima are still there.
    EXPECT_FLOAT_EQ(r.peaks[0].exchange(0.0f), 0.8f);
    EXPECT_FLOAT_EQ(r.peaks[1].exchange(0.0f), 0.6f);
    EXPECT_FLOAT_EQ(r.peaks[2].exchange(0.0f), 0.8f);
    EXPECT_FLOAT_EQ(r.peaks[3].exchange(0.0f), 0.6f);

    // After the take, the next block brings the quiet level.
    Buffer more = constant(512, 0.1f, 0.1f);
    plntest::process(*engine, more, settings);
    for (auto& peak : r.peaks)
        EXPECT_FLOAT_EQ(peak.load(), 0.1f);
    // Nothing here takes inputPeak, yet it no longer shows the 0.8 of the first block, so unlike
    // the peaks it is not held until read.
    EXPECT_FLOAT_EQ(r.inputPeak.load(), 0.1f);
}

struct RingCase
{
    double sampleRate;
    // Samples per ring frame expected at this rate. The step stays at 1 up to 72 kHz and at 2 up
    // to 144 kHz in the cases below.
    int step;

    // GoogleTest prints the parameter through this operator, so a failing case is named by its
    // rate.
    friend std::ostream& operator<<(std::ostream& out, const RingCase& c) { return out << c.sampleRate << " Hz"; }
};

class ReadoutRings : public ::testing::TestWithParam<RingCase>
{
};

TEST_P(ReadoutRings, KeepEveryStepthFrameOfTheDryMidAndTheOutputs)
{
    const auto c = GetParam();
    pln::Settings settings = plntest::plainOutput();
    settings.mix = 0.0f;
    // A nonzero output setting makes ring 0 tell where it is tapped: it must hold the dry mid
    // without this gain, while rings 1 and 2 must match the processed buffer.
    settings.output = -6.0f;
    auto engine = plntest::preparedEngine(c.sampleRate, settings);
    ASSERT_EQ(engine->ringStep.load(), c.step);

    // Long enough for the largest step: 20000 / 4 gives 5000 frames, more than the 4096 read back.
    // The oldest of those is frame 904, sample 3619, which must not lie before the latency or the
    // input index below would go negative.
    const int length = 20000;
    const Buffer input{cskl::test::noise(length, 1), cskl::test::noise(length, 2)};
    Buffer buffer = input;
    plntest::process(*engine, buffer, settings);

    const int frames = length / c.step;
    // The write index is the plain count of frames; wrapping to the ring size is left to the
    // reader's mask.
    ASSERT_EQ(engine->ringWrite.load(), frames);
    const int latency = engine->latency;
    // Read backwards from the write index, as the analysers do.
    for (int back = 1; back <= 4096; ++back)
    {
        const int frame = frames - back;
        const int index = frame & (pln::kRingSize - 1);
        // A frame holds the last sample of its step: with a step of 4, frame 0 is sample 3 and
        // frame 1 is sample 7.
        const auto sample = static_cast<std::size_t>((frame + 1) * c.step - 1);
        const float dryMid = (input.left[sample - static_cast<std::size_t>(latency)] +
                              input.right[sample - static_cast<std::size_t>(latency)]) * 0.5f;
        ASSERT_FLOAT_EQ(engine->rings[0][index].load(), dryMid) << back;
        ASSERT_EQ(engine->rings[1][index].load(), buffer.left[sample]) << back;
        ASSERT_EQ(engine->rings[2][index].load(), buffer.right[sample]) << back;
    }
}

INSTANTIATE_TEST_SUITE_P(Rates, ReadoutRings,
                         ::testing::Values(RingCase{44100.0, 1}, RingCase{72000.0, 1}, RingCase{88200.0, 2},
                                           RingCase{96000.0, 2}, RingCase{144000.0, 2}, RingCase{176400.0, 4}));

TEST(ReadoutRings, ABlockBeforePreparationWritesNothing)
{
    // Built directly, so prepare() has not run when the block arrives and the readout must keep
    // its initial values, with -1 for no kicked module.
    auto engine = std::make_unique<pln::Engine>();
    Buffer buffer = constant(1000, 0.5f, 0.5f);
    plntest::process(*engine, buffer, pln::Settings{});
    EXPECT_EQ(engine->ringWrite.load(), 0);
    for (const auto& peak : engine->readout.peaks)
        EXPECT_EQ(peak.load(), 0.0f);
    EXPECT_EQ(engine->readout.kickModule.load(), -1);
}

TEST(ReadoutHost, ShowsThePlayHeadFactsAndTheTempoInUse)
{
    auto engine = plntest::preparedEngine();
    pln::Readout& r = engine->readout;
    Buffer buffer = constant(256, 0.0f, 0.0f);

    pln::HostTime time = plntest::transport(97.0, 33.0, true, 6, 8);
    time.barStartKnown = true;
    time.barStartPpq = 30.0;
    plntest::process(*engine, buffer, pln::Settings{}, time, {256, false});
    EXPECT_TRUE(r.ppqKnown.load());
    EXPECT_TRUE(r.rolling.load());
    EXPECT_EQ(r.hostPpq.load(), 33.0);
    EXPECT_TRUE(r.barStartKnown.load());
    EXPECT_EQ(r.hostBarStartPpq.load(), 30.0);
    EXPECT_FLOAT_EQ(r.bpm.load(), 97.0f);
    // Beats are counted in quarter notes: 6/8 gives 6 * 4 / 8 = 3.
    EXPECT_FLOAT_EQ(r.beatsPerBar.load(), 3.0f);
    // The position is published per sub-block of 32 samples, so the last one in a block of 256
    // starts at 224. At 97 bpm that is about 0.0075 quarter notes past 33.
    EXPECT_DOUBLE_EQ(r.ppq.load(), 33.0 + 224.0 * 97.0 / 60.0 / 48000.0); // the last sub-block's start

    // No play head at all: 120 bpm, 4/4, not rolling, and the position runs on by itself.
    const double before = r.ppq.load();
    plntest::process(*engine, buffer, pln::Settings{}, pln::HostTime{}, {256, false});
    EXPECT_FALSE(r.ppqKnown.load());
    EXPECT_FALSE(r.rolling.load());
    EXPECT_EQ(r.hostPpq.load(), 0.0);
    EXPECT_FALSE(r.barStartKnown.load());
    EXPECT_FLOAT_EQ(r.bpm.load(), 120.0f);
    EXPECT_FLOAT_EQ(r.beatsPerBar.load(), 4.0f);
    // `before` was taken 32 samples ahead of the old block's end, and those samples still ran at
    // 97 bpm. With the next 224 at 120 bpm the position lands about 0.00026 below the centre
    // value, within the tolerance of about 0.0011.
    EXPECT_NEAR(r.ppq.load(), before + 256.0 * 2.0 / 48000.0, 1e-9 + 32.0 * 97.0 / 60.0 / 48000.0);
}

TEST(ReadoutSound, ShowsTheLouderRackTheHeardBlendAndTheCrossfadeFromTheEditedSlot)
{
    pln::Settings settings; // sound B in the parameters, heard slot 1
    // Only has to differ from the default order given to sound A, so that heardOrder reveals which
    // sound is playing.
    settings.order = 40319;
    settings.mix = 0.7f;
    settings.morph = 1.0f;
    pln::Settings soundA;
    soundA.order = pln::law::defaultOrder();
    soundA.filterOn = true;
    soundA.mix = 0.2f;
    auto engine = std::make_unique<pln::Engine>();
    engine->offerOther(soundA, 1, true);
    engine->prepare(48000.0, 512, settings);
    pln::Readout& r = engine->readout;

    Buffer buffer = constant(4800, 0.0f, 0.0f);
    plntest::process(*engine, buffer, settings);
    EXPECT_EQ(r.heardOrder.load(), 40319);
    EXPECT_FLOAT_EQ(r.rackBlend.load(), 0.0f); // seen from slot 1: all on its own rack
    EXPECT_FLOAT_EQ(r.morphPosition.load(), 1.0f);
    EXPECT_FLOAT_EQ(r.heardMix.load(), 0.7f);
    // Level 3 follows filterOn, which only sound A switches on: 0 while B is heard, 1 after the
    // morph.
    EXPECT_EQ(r.levels[3].load(), 0.0f);

    // Morph to A: the other rack takes over, with A's order, modules and mix.
    settings.morph = 0.0f;
    // One second of audio lets the crossfade finish, since the checks below expect its end values.
    buffer = constant(48000, 0.0f, 0.0f);
    plntest::process(*engine, buffer, settings);
    EXPECT_EQ(r.heardOrder.load(), pln::law::defaultOrder());
    EXPECT_FLOAT_EQ(r.rackBlend.load(), 1.0f);
    EXPECT_FLOAT_EQ(r.morphPosition.load(), 0.0f);
    EXPECT_FLOAT_EQ(r.heardMix.load(), 0.7f) << "the mix follows the morph only with mixMorph";
    EXPECT_EQ(r.levels[3].load(), 1.0f);
}

TEST(ReadoutShakes, FlipsShowUnlessAModuleIsSoloed)
{
    for (const int solo : {-1, 4})
    {
        pln::Settings settings;
        settings.solo = solo;
        auto engine = plntest::preparedEngine(48000.0, settings);
        pln::Readout& r = engine->readout;
        Buffer buffer = constant(960, 0.1f, 0.1f);
        for (int press = 0; press < 3; ++press) // the third press passes heat 0.35 and flips
        {
            // The kick is released for a whole block between presses, so each pass makes a new
            // press instead of one long hold.
            settings.kick = true;
            plntest::process(*engine, buffer, settings, {}, {960, false});
            settings.kick = false;
            plntest::process(*engine, buffer, settings, {}, {960, false});
        }
        int flipped = 0;
        for (const auto& f : r.flipped)
            flipped += f.load();
        // Soloing suppresses the flips alone; the heat and kick values below must appear in both
        // cases.
        EXPECT_EQ(flipped > 0, solo < 0) << "solo " << solo;
        EXPECT_GT(r.heat.load(), 0.6f);
        EXPECT_GE(r.kickModule.load(), 0);
        EXPECT_FALSE(r.kickWasAccident.load());
        EXPECT_GT(r.kickLevel.load(), 0.5f);
        EXPECT_GT(r.crazy.load(), 0.5f);
    }
}

TEST(ReadoutShakes, TheWobbledValuesArePublishedAndStayInTheirRanges)
{
    pln::Settings settings;
    auto engine = plntest::preparedEngine(48000.0, settings);
    Buffer buffer = constant(512, 0.0f, 0.0f);
    plntest::process(*engine, buffer, settings, {}, {512, false});
    // Each entry of the table points to the settings field it wobbles, so before a kick the
    // published value must equal that field exactly.
    for (int i = 0; i < 13; ++i)
        EXPECT_EQ(engine->readout.crazyValues[i].load(), settings.*pln::law::crazy[i].field) << "no wobble yet";

    // The kick stays on for all 40 blocks, about 0.43 s, and one value leaving its setting in one
    // block is enough for `moved`.
    settings.kick = true;
    bool moved = false;
    for (int block = 0; block < 40; ++block)
    {
        plntest::process(*engine, buffer, settings, {}, {512, false});
        for (int i = 0; i < 13; ++i)
        {
            const float value = engine->readout.crazyValues[i].load();
            ASSERT_GE(value, pln::law::crazy[i].minimum);
            ASSERT_LE(value, 1.0f);
            moved = moved || value != settings.*pln::law::crazy[i].field;
        }
    }
    EXPECT_TRUE(moved);
}

TEST(ReadoutThreads, TheEditorReadsAndWritesItsControlsWhileTheAudioThreadRuns)
{
    // Run under ThreadSanitizer (CASKEREL_TSAN) this shows that the two threads share only atomics
    // and the locked hand-over.
    pln::Settings settings;
    settings.morphAuto = true;
    settings.kaputt = 1.0f;
    settings.accidents = 2;
    auto engine = plntest::preparedEngine(48000.0, settings);
    std::atomic<bool> done{false};

    std::thread editor([&] {
        float sink = 0.0f;
        for (int tick = 0; !done; ++tick)
        {
            pln::Readout& r = engine->readout;
            sink += r.peaks[2].exchange(0.0f) + r.limitReduction.exchange(0.0f) + r.morphPosition.load() +
                    r.levels[tick % 8].load() + r.crazyValues[tick % 13].load() + static_cast<float>(r.ppq.load());
            // The acquire load keeps the relaxed sample reads below from being moved ahead of the
            // index.
            const int write = engine->ringWrite.load(std::memory_order_acquire);
            // Before 64 frames are written, write - back is negative; the mask wraps it, so -1
            // becomes the last slot of the ring.
            for (int back = 1; back <= 64; ++back)
                sink += engine->rings[1][(write - back) & (pln::kRingSize - 1)].load(std::memory_order_relaxed);
            engine->autoPin = tick % 3 - 1;
            engine->autoPaused = tick % 2 == 0;
            engine->autoOrigin = tick * 0.5;
            engine->seed = tick;
            engine->hold = tick % 5 == 0;
            pln::Settings other;
            other.order = tick % 40320;
            engine->offerOther(other, tick % 2, true);
            std::this_thread::yield();
        }
        EXPECT_TRUE(std::isfinite(sink));
    });

    Buffer buffer{cskl::test::noise(48000, 5), cskl::test::noise(48000, 6)};
    plntest::process(*engine, buffer, settings, plntest::transport(120.0, 0.0, true), {256, true, 3});
    // Must come before join(), as the editor loop ends only on this flag. The join in turn must
    // happen before the engine and flag, captured by reference, go out of scope.
    done = true;
    editor.join();
    EXPECT_TRUE(cskl::test::allFinite(buffer.left.data(), buffer.size()));
}

} // namespace
