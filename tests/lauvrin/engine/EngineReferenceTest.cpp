// The three-chain engine against its plain form: the same script of new racks, type changes and
// value glides, the same units, and the sum of the chains compared sample for sample. It pins the
// value glide, the slot blend, the input and output fades, the tails and which chain takes a patch.

#include "UnitRig.h"

#include "lauvrin/engine/Engine.h"

#include <support/Signals.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <memory>
#include <vector>

namespace
{
// A chain goes from idle to playing in load, to tail when another patch takes over, to fading in
// fadeOut, and back to idle once its output gain reaches 0. A chain without a free neighbour can
// also be cut straight to idle by switchTo.
enum
{
    kIdle,
    kPlaying,
    kTail,
    kFading
};

// Moves by at most one step and lands exactly on the target instead of passing it. The end of a
// fade relies on this, because process tests for an output gain of 0.
float towards(float value, float target, float step)
{
    return target > value ? std::min(value + step, target) : std::max(value - step, target);
}

// One rack played slot after slot with plain scalar loops. Call prepare first, since load derives
// its steps from the rate; process then adds the chain's sound to the caller's buffers.
struct PlainChain
{
    // Two units of each type, so that two slots of the same type in one patch keep separate state.
    std::array<std::unique_ptr<mqe::Effect>, 16> units[2];
    int slotType[6] {}, slotBank[6] {}, slotVariant[6] {};
    // current and target are normalised values, converted to physical ones only when a unit runs.
    // A gain of 1 lets the unit's output through and 0 passes the slot's input on unchanged.
    float current[6][4] {}, target[6][4] {}, gain[6] {}, gainTarget[6] {};
    float gainStep = 0.001f, valueCoef = 0.0f, inGain = 0.0f, inTarget = 0.0f, outGain = 0.0f, outTarget = 0.0f;
    // Shared by the input and output ramps: changing it alters the speed of whichever of them is
    // still moving.
    float fadeStep = 0.001f;
    int count = 0, state = kIdle, tailLeft = 0;
    double rate = 48000.0;

    PlainChain()
    {
        for (int t = 0; t < 16; ++t)
            for (auto& bank : units)
                bank[static_cast<std::size_t>(t)] = mqe::makeEffect(t);
    }

    void prepare(double r)
    {
        rate = r;
        for (auto& bank : units)
            for (auto& unit : bank)
                unit->prepare(r);
        // A full fade takes 30 ms, which at 48 kHz is 1440 steps. The slot blend below takes 20
        // ms, or 960 steps.
        fadeStep = static_cast<float>(1.0 / (0.03 * r));
        gainStep = static_cast<float>(1.0 / (0.02 * r));
        state = kIdle;
        inGain = inTarget = outGain = outTarget = 0.0f;
    }

    // Starts a patch with its values already at their targets, so nothing glides in. The units it
    // uses are reset, so no sound from an earlier patch is left in them.
    void load(const mqe::Patch& patch, float fade)
    {
        count = patch.count;
        int perType[16] {};
        for (int i = 0; i < count; ++i)
        {
            const auto& slot = patch.slots[i];
            slotType[i] = slot.type;
            // The first slot of a type takes bank 0 and a later one bank 1. In the script's second
            // patch, slot 2 and slot 3 are both type 5 and get banks 0 and 1.
            slotBank[i] = perType[slot.type]++ == 0 ? 0 : 1;
            slotVariant[i] = slot.variant;
            for (int m = 0; m < 4; ++m)
                current[i][m] = target[i][m] = slot.value[m];
            gain[i] = gainTarget[i] = slot.silent ? 0.0f : 1.0f;
            units[slotBank[i]][static_cast<std::size_t>(slotType[i])]->reset();
        }
        // The share of the remaining distance covered per 32-sample block, for a time constant of
        // 0.5 s. At 48 kHz this is 1 - exp(-32 / 24000), about 0.00133. It has no effect until
        // applyMutation moves the targets, and that call sets its own coefficient.
        valueCoef = static_cast<float>(1.0 - std::exp(-32.0 / (0.5 * rate)));
        state = kPlaying;
        // The input opens at once and only the output fades in, so the units hear the full signal
        // from the first sample.
        inGain = inTarget = 1.0f;
        outGain = fade > 0.0f ? 0.0f : 1.0f;
        outTarget = 1.0f;
        // The floor of 1 ms keeps the division finite when the fade is 0. In that case the output
        // gain already starts at 1.
        fadeStep = static_cast<float>(1.0 / (std::max(static_cast<double>(fade), 0.001) * rate));
        tailLeft = 0;
    }

    // Ramps down from wherever the gains stand, so a chain that is only partly faded in is silent
    // sooner than 30 ms.
    void fadeOut()
    {
        state = kFading;
        inTarget = outTarget = 0.0f;
        fadeStep = static_cast<float>(1.0 / (0.03 * rate));
    }

    // Adds to outL and outR instead of overwriting them, so the caller must clear them before the
    // first chain. n may be at most 32, the size of the work buffers.
    void process(const float* inL, const float* inR, float* outL, float* outR, int n, const mqe::FxContext& context)
    {
        if (state == kIdle)
            return;
        // Values move once per call, before any unit runs, so a unit sees one constant value for
        // the whole block. The gains further down move per sample.
        for (int i = 0; i < count; ++i)
            for (int m = 0; m < 4; ++m)
                current[i][m] += (target[i][m] - current[i][m]) * valueCoef;
        float workL[32], workR[32], dryL[32], dryR[32];
        for (int s = 0; s < n; ++s)
        {
            // The input gain sits before the units: closing it stops new sound while whatever the
            // units still hold rings on.
            inGain = towards(inGain, inTarget, fadeStep);
            workL[s] = inL[s] * inGain;
            workR[s] = inR[s] * inGain;
        }
        for (int i = 0; i < count; ++i)
        {
            float physical[4];
            for (int m = 0; m < 4; ++m)
                physical[m] = mqe::toPhysical(slotType[i], m, current[i][m]);
            // A slot resting at full gain skips the blend and passes the unit's output on
            // untouched. A silenced slot still runs its unit, so the unit's state follows the
            // signal and is up to date when the slot returns.
            const bool blend = gain[i] < 1.0f || gainTarget[i] < 1.0f;
            if (blend)
            {
                // The unit writes over its input, so the dry signal has to be kept before it runs.
                std::copy(workL, workL + n, dryL);
                std::copy(workR, workR + n, dryR);
            }
            units[slotBank[i]][static_cast<std::size_t>(slotType[i])]->process(workL, workR, n, physical, current[i], slotVariant[i],
                                                                                context);
            if (blend)
                for (int s = 0; s < n; ++s)
                {
                    // Advanced once per sample and used for both channels, which keeps left and
                    // right at the same blend.
                    gain[i] = towards(gain[i], gainTarget[i], gainStep);
                    workL[s] = dryL[s] + (workL[s] - dryL[s]) * gain[i];
                    workR[s] = dryR[s] + (workR[s] - dryR[s]) * gain[i];
                }
        }
        for (int s = 0; s < n; ++s)
        {
            outGain = towards(outGain, outTarget, fadeStep);
            outL[s] += workL[s] * outGain;
            outR[s] += workR[s] * outGain;
        }
        // The tail is counted in whole blocks. With a tail of 0 the first block still plays at the
        // open output gain, then the fade starts with the next one.
        if (state == kTail)
        {
            tailLeft -= n;
            if (tailLeft <= 0)
                fadeOut();
        }
        else if (state == kFading && outGain <= 0.0f)
        {
            state = kIdle;
            inGain = inTarget = outGain = outTarget = 0.0f;
        }
    }
};

// Three chains take turns: one plays the current patch while the others ring out or fade.
struct PlainEngine
{
    PlainChain chains[3];
    double rate = 48000.0;

    void switchTo(const mqe::Patch& patch, float fade, float tail)
    {
        int playing = -1, free = -1;
        // Finds the playing chain and the first idle one. A chain still in its tail is sent into
        // its fade, so at most one older rack keeps ringing after a switch.
        for (int c = 0; c < 3; ++c)
        {
            if (chains[c].state == kPlaying)
                playing = c;
            else if (chains[c].state == kTail)
                chains[c].fadeOut();
            else if (chains[c].state == kIdle && free < 0)
                free = c;
        }
        // With no idle chain, one that is not playing is cut off without a fade. The script
        // reaches both choices: at 0.71 s chain 2 plays, so chain 0 is taken while still fading;
        // at 0.72 s chain 0 plays, so chain 1 is taken.
        if (free < 0)
        {
            free = playing == 0 ? 1 : 0;
            PlainChain& stopped = chains[free];
            stopped.state = kIdle;
            stopped.inGain = stopped.inTarget = stopped.outGain = stopped.outTarget = 0.0f;
        }
        if (playing >= 0)
        {
            PlainChain& old = chains[playing];
            old.state = kTail;
            // Only the input closes. The output target stays at 1 so that the tail is heard, and a
            // fade-in that was unfinished completes at the new step.
            old.inTarget = 0.0f;
            old.fadeStep = static_cast<float>(1.0 / (std::max(static_cast<double>(fade), 0.001) * old.rate));
            // Seconds to samples: a tail of 0.3 s at 44.1 kHz is 13230 samples.
            old.tailLeft = static_cast<int>(tail * rate);
        }
        chains[free].load(patch, fade);
    }

    void applyMutation(const mqe::Patch& patch, float glide)
    {
        // The glide spans three time constants, so a value has covered about 95 % of its way when
        // it ends. A glide of 0.4 s at 96 kHz gives 1 - exp(-32 / 12800), about 0.0025 per block.
        // The 3 ms floor takes over for a glide of 0.003 s, whose third would be 1 ms.
        const auto coef = static_cast<float>(1.0 - std::exp(-32.0 / (std::max(glide / 3.0, 0.003) * rate)));
        for (PlainChain& chain : chains)
        {
            // Chains that ring out or fade keep the values they had when their patch was replaced.
            if (chain.state != kPlaying)
                continue;
            chain.valueCoef = coef;
            // Slots are matched by position and only values and gains are taken over; type and
            // variant stay as loaded. The smaller count keeps both patches within their filled
            // slots.
            for (int i = 0; i < std::min(patch.count, chain.count); ++i)
            {
                std::copy(patch.slots[i].value, patch.slots[i].value + 4, chain.target[i]);
                chain.gainTarget[i] = patch.slots[i].silent ? 0.0f : 1.0f;
            }
        }
    }
};

mqe::Patch patchOf(std::initializer_list<mqe::Patch::Slot> slots)
{
    mqe::Patch patch;
    for (const auto& slot : slots)
        patch.slots[patch.count++] = slot;
    return patch;
}

TEST(EngineReference, MatchesThePlainEngineThroughAScriptOfChanges)
{
    const mqe::Patch first = patchOf({ { 0, 0, { 0.4f, 0.6f, 0.3f, 0.5f }, false },
                                       { 2, 1, { 0.5f, 0.5f, 0.6f, 0.4f }, false },
                                       { 5, 9, { 0.7f, 0.4f, 0.8f, 0.5f }, false },
                                       { 6, 0, { 0.9f, 0.3f, 0.8f, 0.5f }, false } });
    // Moves values and silences slot 1 in one step, so the value glide and the slot blend run at
    // the same time.
    mqe::Patch firstMoved = first;
    firstMoved.slots[0].value[0] = 0.9f;
    firstMoved.slots[1].value[0] = 0.1f;
    firstMoved.slots[1].silent = true;
    firstMoved.slots[3].value[3] = 1.0f;
    const mqe::Patch second = patchOf({ { 4, 0, { 0.8f, 1.0f, 0.5f, 0.5f }, false },
                                        { 12, 0, { 0.5f, 0.6f, 0.5f, 0.5f }, false },
                                        { 5, 2, { 0.6f, 0.5f, 0.7f, 0.5f }, false },
                                        { 5, 11, { 0.5f, 0.5f, 0.6f, 0.5f }, true } });
    // Covers the blend in both directions: slot 3 starts silent and comes in while slot 0 goes
    // out.
    mqe::Patch secondMoved = second;
    secondMoved.slots[3].silent = false;
    secondMoved.slots[0].silent = true;
    secondMoved.slots[1].value[1] = 1.0f;
    const mqe::Patch third = patchOf({ { 3, 0, { 0.5f, 0.5f, 0.5f, 0.5f }, false },
                                       { 11, 0, { 0.6f, 0.4f, 0.5f, 0.5f }, false },
                                       { 15, 1, { 0.5f, 0.5f, 0.5f, 0.5f }, false } });

    for (const double rate : { 44100.0, 96000.0 })
    {
        auto engine = std::make_unique<mqe::Engine>();
        engine->sampleRate = rate;
        for (auto& chain : engine->chains)
            chain.prepare(rate);
        auto plain = std::make_unique<PlainEngine>();
        plain->rate = rate;
        for (auto& chain : plain->chains)
            chain.prepare(rate);

        // What happens when, in seconds; both engines take the same steps.
        const struct
        {
            double at;
            std::function<void(mqe::Engine&)> real;
            std::function<void(PlainEngine&)> reference;
        } script[] = {
            { 0.0, [&](mqe::Engine& e) { e.switchTo(first, 0.0f, 4.0f); }, [&](PlainEngine& e) { e.switchTo(first, 0.0f, 4.0f); } },
            { 0.25, [&](mqe::Engine& e) { e.applyMutation(firstMoved, 0.4f); }, [&](PlainEngine& e) { e.applyMutation(firstMoved, 0.4f); } },
            { 0.5, [&](mqe::Engine& e) { e.switchTo(second, 0.03f, 0.3f); }, [&](PlainEngine& e) { e.switchTo(second, 0.03f, 0.3f); } },
            { 0.6, [&](mqe::Engine& e) { e.applyMutation(secondMoved, 0.003f); },
              [&](PlainEngine& e) { e.applyMutation(secondMoved, 0.003f); } },
            { 0.7, [&](mqe::Engine& e) { e.switchTo(third, 0.12f, 2.0f); }, [&](PlainEngine& e) { e.switchTo(third, 0.12f, 2.0f); } },
            { 0.71, [&](mqe::Engine& e) { e.switchTo(first, 0.0f, 0.05f); }, [&](PlainEngine& e) { e.switchTo(first, 0.0f, 0.05f); } },
            { 0.72, [&](mqe::Engine& e) { e.switchTo(second, 0.03f, 0.0f); }, [&](PlainEngine& e) { e.switchTo(second, 0.03f, 0.0f); } },
            { 0.9, [&](mqe::Engine& e) { e.applyMutation(secondMoved, 3.0f); }, [&](PlainEngine& e) { e.applyMutation(secondMoved, 3.0f); } },
        };

        const int length = static_cast<int>(rate * 1.4);
        const auto inL = cskl::test::noise(length, 51u, 0.7f), inR = cskl::test::noise(length, 52u, 0.7f);
        mqe::FxContext context = lvtest::context(125.0, true, 0.0, rate);
        std::size_t next = 0;
        float worst = 0.0f;
        for (int start = 0; start < length; start += 32)
        {
            // A step takes effect at the first block starting at or after its time: 0.25 s at 44.1
            // kHz is sample 11025, so it is applied at 11040. The steps must stay in rising order
            // of time, since the loop waits for the next one only.
            while (next < std::size(script) && start >= static_cast<int>(script[next].at * rate))
            {
                script[next].real(*engine);
                script[next].reference(*plain);
                ++next;
            }
            const int n = std::min(32, length - start);
            // Cleared for every block, because the chains add their output.
            float realL[32] {}, realR[32] {}, plainL[32] {}, plainR[32] {};
            const auto at = static_cast<std::size_t>(start);
            for (auto& chain : engine->chains)
                chain.process(inL.data() + at, inR.data() + at, realL, realR, n, context);
            for (auto& chain : plain->chains)
                chain.process(inL.data() + at, inR.data() + at, plainL, plainR, n, context);
            // Moved only after both engines have run, so they read the same song position for the
            // block.
            context.ppq += n / mqe::beatSamples(rate, context.bpm);
            for (int s = 0; s < n; ++s)
                worst = std::max({ worst, std::abs(realL[s] - plainL[s]), std::abs(realR[s] - plainR[s]) });
        }
        // The same units in the same order: rounding only.
        EXPECT_LT(worst, 1e-5f) << rate << " Hz";
    }
}
} // namespace
