#include "UnitRig.h"

#include "lauvrin/engine/Engine.h"

#include <common/DenormalGuard.h>
#include <support/AllocationGuard.h>
#include <support/Signals.h>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace
{
using mqe::Chain;
using mqe::Patch;

Patch patchOf(std::initializer_list<Patch::Slot> slots)
{
    Patch patch;
    for (const auto& slot : slots)
        patch.slots[patch.count++] = slot;
    return patch;
}

Patch::Slot slot(int type, int variant, float v0, float v1, float v2, float v3, bool silent = false)
{
    return { type, variant, { v0, v1, v2, v3 }, silent };
}

// Runs a chain over the whole input in 32-sample calls, adding into the outputs.
void runChain(Chain& chain, const std::vector<float>& inL, const std::vector<float>& inR, std::vector<float>& outL,
              std::vector<float>& outR, mqe::FxContext context = lvtest::context())
{
    const int length = static_cast<int>(inL.size());
    for (int start = 0; start < length; start += Chain::kMaxBlock)
    {
        const int n = std::min(Chain::kMaxBlock, length - start);
        chain.process(inL.data() + start, inR.data() + start, outL.data() + start, outR.data() + start, n, context);
        context.ppq += n / mqe::beatSamples(context.sampleRate, context.bpm);
    }
}

// A loaded chain sounds exactly like its units in series: two slots of one type use two units
// (bank 0 and bank 1), each with its own state.
TEST(LauvrinChain, SoundsLikeItsUnitsInSeriesWithTwoUnitsOfATypeApart)
{
    const Patch patch = patchOf({ slot(5, 1, 0.2f, 0.8f, 1.0f, 0.3f), slot(2, 0, 0.6f, 0.4f, 0.3f, 0.5f),
                                  slot(5, 4, 0.7f, 0.5f, 0.6f, 0.0f), slot(12, 1, 0.5f, 0.5f, 0.5f, 0.5f) });
    auto chain = std::make_unique<Chain>();
    chain->prepare(lvtest::kRate);
    chain->load(patch, 0.0f);
    const int length = 60000;
    const auto inL = cskl::test::noise(length, 1, 0.5f), inR = cskl::test::noise(length, 2, 0.5f);
    std::vector<float> outL(static_cast<std::size_t>(length), 0.0f), outR = outL;
    runChain(*chain, inL, inR, outL, outR);

    std::vector<float> refL = inL, refR = inR;
    std::unique_ptr<mqe::Effect> units[4];
    for (int i = 0; i < 4; ++i)
        units[i] = lvtest::prepared(patch.slots[i].type);
    for (int start = 0; start < length; start += 32)
        for (int i = 0; i < 4; ++i)
        {
            const auto& s = patch.slots[i];
            const lvtest::Values u { s.value[0], s.value[1], s.value[2], s.value[3] };
            const auto p = lvtest::physicalOf(s.type, u);
            units[i]->process(refL.data() + start, refR.data() + start, 32, p.data(), u.data(), s.variant, lvtest::context());
        }
    EXPECT_EQ(outL, refL);
    EXPECT_EQ(outR, refR);
    EXPECT_EQ(chain->slotBank[0], 0);
    EXPECT_EQ(chain->slotBank[2], 1);
    EXPECT_EQ(chain->slotBank[1], 0);
}

TEST(LauvrinChain, AFadedLoadRisesLinearlyOverTheFade)
{
    auto chain = std::make_unique<Chain>();
    chain->prepare(lvtest::kRate);
    chain->load(patchOf({ slot(4, 0, 0.0f, 0.0f, 0.0f, 0.0f) }), 0.01f); // a tremolo of depth 0.2 at 1 Hz
    std::vector<float> in(960, 1.0f), outL(960, 0.0f), outR(960, 0.0f);
    runChain(*chain, in, in, outL, outR);
    // 480 samples of fade: the output gain reaches 1 at sample 479
    const float tremolo = outL[959];
    EXPECT_NEAR(outL[239] / tremolo, 0.5f, 0.01f);
    EXPECT_NEAR(outL[479] / tremolo, 1.0f, 0.01f);
    EXPECT_NEAR(outL[0] / tremolo, 1.0f / 480.0f, 0.001f);
}

// Muting through applyMutation fades the slot out over 20 ms while its unit keeps running, so its
// tail is there when it comes back.
TEST(LauvrinEngine, MutingFadesOverTwentyMillisecondsAndTheUnitKeepsRunning)
{
    auto engine = std::make_unique<mqe::Engine>();
    for (auto& chain : engine->chains)
        chain.prepare(lvtest::kRate);
    Patch patch = patchOf({ slot(6, 0, 0.9f, 0.3f, 1.0f, 1.0f) });
    engine->chains[0].load(patch, 0.0f);
    const int length = 4800;
    auto in = cskl::test::impulse(length);
    std::vector<float> zeros(static_cast<std::size_t>(length), 0.0f);
    std::vector<float> outL = zeros, outR = zeros;
    runChain(engine->chains[0], in, in, outL, outR);

    patch.slots[0].silent = true;
    engine->applyMutation(patch, 0.1f);
    std::vector<float> silentL = zeros, silentR = zeros;
    runChain(engine->chains[0], zeros, zeros, silentL, silentR);
    EXPECT_GT(std::abs(silentL[100]), 0.0f) << "still fading out";
    EXPECT_EQ(cskl::test::peak(silentL.data() + 960, length - 960), 0.0f) << "silent after 20 ms";
    EXPECT_NEAR(engine->chains[0].gain[0], 0.0f, 1e-6f);

    patch.slots[0].silent = false;
    engine->applyMutation(patch, 0.1f);
    std::vector<float> backL = zeros, backR = zeros;
    runChain(engine->chains[0], zeros, zeros, backL, backR);
    EXPECT_GT(cskl::test::rms(backL.data() + 960, 960), 1e-5) << "the reverb's tail rang on while muted";
}

TEST(LauvrinEngine, MutationGlidesOnlyTheSlotsBothHold)
{
    auto engine = std::make_unique<mqe::Engine>();
    for (auto& chain : engine->chains)
        chain.prepare(lvtest::kRate);
    engine->chains[1].load(patchOf({ slot(0, 0, 0, 0, 0, 0), slot(2, 0, 0, 0, 0, 0), slot(3, 0, 0, 0, 0, 0),
                                     slot(4, 0, 0, 0, 0, 0) }),
                           0.0f);
    Patch six;
    six.count = 6;
    for (auto& s : six.slots)
        s = slot(6, 0, 1, 1, 1, 1, true);
    engine->applyMutation(six, 0.3f);
    const Chain& chain = engine->chains[1];
    EXPECT_EQ(chain.count, 4);
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(chain.target[i][2], 1.0f);
        EXPECT_EQ(chain.gainTarget[i], 0.0f);
        EXPECT_EQ(chain.slotType[i], i == 0 ? 0 : i + 1) << "types stay";
    }
    EXPECT_EQ(chain.target[4][0], 0.0f);
    // A time constant of a third of the glide: 1 − exp(−32 / (0.1 × 48000)) per call.
    EXPECT_NEAR(chain.valueCoef, 1.0f - std::exp(-32.0f / 4800.0f), 1e-6f);
    EXPECT_EQ(engine->chains[0].state, Chain::idle);
}

// A freshly loaded chain glides any value that moves with a time constant of half a second, one
// step per call of 32 samples, at every sample rate: a slower or a faster glide fails.
TEST(LauvrinChain, ALoadedChainGlidesItsValuesWithAHalfSecondTimeConstant)
{
    for (const double rate : { 44100.0, 48000.0, 96000.0 })
    {
        auto chain = std::make_unique<Chain>();
        chain->prepare(rate);
        chain->load(patchOf({ slot(2, 0, 0.2f, 0.2f, 0.2f, 0.2f), slot(11, 0, 0.9f, 0.9f, 0.9f, 0.9f) }), 0.0f);
        for (int k = 0; k < 4; ++k)
        {
            chain->target[0][k] = 0.8f;
            chain->target[1][k] = 0.1f;
        }
        const std::vector<float> in(32, 0.0f);
        std::vector<float> outL(32, 0.0f), outR(32, 0.0f);
        int calls = 0;
        for (const double seconds : { 0.05, 0.25, 0.5, 1.0, 2.0 })
        {
            for (; calls < static_cast<int>(std::lround(seconds * rate / 32.0)); ++calls)
                chain->process(in.data(), in.data(), outL.data(), outR.data(), 32, lvtest::context(120.0, false, 0.0, rate));
            const double left = std::exp(-32.0 * calls / (0.5 * rate)); // share of the distance still to go
            for (int k = 0; k < 4; ++k)
            {
                EXPECT_NEAR(chain->current[0][k], 0.8 - 0.6 * left, 0.6 * 0.002) << rate << " Hz, " << seconds << " s";
                EXPECT_NEAR(chain->current[1][k], 0.1 + 0.8 * left, 0.8 * 0.002) << rate << " Hz, " << seconds << " s";
            }
        }
    }
}

// Chains are driven the way the block function drives them: all three, every 32 samples.
struct EngineRig
{
    std::unique_ptr<mqe::Engine> engine = std::make_unique<mqe::Engine>();
    std::vector<float> ones = std::vector<float>(32, 1.0f);

    EngineRig()
    {
        for (auto& chain : engine->chains)
            chain.prepare(lvtest::kRate);
    }

    void run(int samples)
    {
        for (int done = 0; done < samples; done += 32)
        {
            float outL[32] {}, outR[32] {};
            for (auto& chain : engine->chains)
                chain.process(ones.data(), ones.data(), outL, outR, 32, lvtest::context());
        }
    }

    int state(int c) const { return engine->chains[c].state; }
};

const Patch plain = patchOf({ slot(11, 0, 0.5f, 0.5f, 0.5f, 0.5f), slot(6, 0, 0.5f, 0.5f, 0.5f, 0.5f), slot(0, 0, 0, 0, 0, 0) });

TEST(LauvrinEngine, ASwitchWithoutFadeSoundsAtOnceAndTheOldInputFadesWithinAMillisecond)
{
    EngineRig rig;
    rig.engine->chains[0].load(plain, 0.0f);
    rig.run(320);
    rig.engine->switchTo(plain, 0.0f, 1.0f);
    EXPECT_EQ(rig.state(1), Chain::playing);
    EXPECT_EQ(rig.engine->chains[1].outGain, 1.0f);
    EXPECT_EQ(rig.state(0), Chain::tail);
    rig.run(64);
    EXPECT_EQ(rig.engine->chains[0].inGain, 0.0f) << "48 samples of input fade";
    EXPECT_EQ(rig.engine->chains[0].outGain, 1.0f) << "the tail rings at full output";
}

TEST(LauvrinEngine, TheTailRingsForItsTimeThenFadesOutOverThirtyMilliseconds)
{
    for (const float tail : { 0.0f, 0.5f })
    {
        EngineRig rig;
        rig.engine->chains[0].load(plain, 0.0f);
        rig.run(320);
        rig.engine->switchTo(plain, 0.03f, tail);
        const int tailSamples = static_cast<int>(tail * 48000.0f);
        rig.run(std::max(tailSamples - 32, 0));
        if (tail > 0.0f)
        {
            EXPECT_EQ(rig.state(0), Chain::tail) << tail;
        }
        rig.run(32);
        EXPECT_EQ(rig.state(0), Chain::fading) << tail;
        rig.run(1440 - 64); // 30 ms
        EXPECT_EQ(rig.state(0), Chain::fading) << tail;
        rig.run(96);
        EXPECT_EQ(rig.state(0), Chain::idle) << tail;
        EXPECT_EQ(rig.state(1), Chain::playing);
    }
}

TEST(LauvrinEngine, QuickSwitchesCutTheOlderTailAndReuseOrStopAChain)
{
    EngineRig rig;
    rig.engine->chains[0].load(plain, 0.0f);
    rig.run(320);
    rig.engine->switchTo(plain, 0.03f, 4.0f); // 0 into its tail, 1 plays
    rig.run(320);
    const auto expectStates = [&rig](int a, int b, int c) {
        EXPECT_EQ(rig.state(0), a);
        EXPECT_EQ(rig.state(1), b);
        EXPECT_EQ(rig.state(2), c);
    };
    rig.engine->switchTo(plain, 0.03f, 4.0f); // 0 cut to its fade, 1 into its tail, 2 plays
    expectStates(Chain::fading, Chain::tail, Chain::playing);

    // At once again: nothing is free, so chain 0 is stopped and takes the patch.
    rig.engine->switchTo(plain, 0.03f, 4.0f);
    expectStates(Chain::playing, Chain::fading, Chain::tail);

    // Once chain 1's fade has ended it is free again and takes the next patch.
    rig.run(1600);
    EXPECT_EQ(rig.state(1), Chain::idle);
    rig.engine->switchTo(plain, 0.03f, 4.0f);
    expectStates(Chain::tail, Chain::playing, Chain::fading);

    // Nothing is free again (0 in its tail is cut, 2 still fades): chain 0, which is not the
    // playing one, is stopped and takes the patch.
    rig.engine->switchTo(plain, 0.03f, 4.0f);
    expectStates(Chain::playing, Chain::tail, Chain::fading);
}

TEST(LauvrinEngine, SwitchingAndRunningAllocateNothing)
{
    cskl::ScopedDenormalGuard denormals;
    EngineRig rig;
    rig.engine->chains[0].load(plain, 0.0f);
    const Patch heavy = patchOf({ slot(5, 13, 1, 1, 1, 1), slot(5, 3, 1, 1, 1, 1), slot(15, 1, 1, 1, 1, 1),
                                  slot(14, 2, 1, 1, 1, 1), slot(10, 3, 1, 1, 1, 1), slot(9, 3, 1, 1, 1, 1) });
    cskl::test::AllocationGuard guard;
    for (int round = 0; round < 20; ++round)
    {
        rig.engine->switchTo(round % 2 == 0 ? heavy : plain, 0.03f, 0.2f);
        rig.engine->applyMutation(round % 2 == 0 ? heavy : plain, 0.5f);
        rig.run(4800);
    }
    EXPECT_EQ(guard.allocations(), 0u);
}
} // namespace
