/*
 * Runs a patch's slots in series on stretches of up to 32 samples and adds the result to the
 * caller's output. prepare comes first, since it readies the units and sets the slot fade step,
 * which load leaves alone. load copies the patch into per-slot arrays and starts playing;
 * enterTail and fadeOut then set only a state, gain targets and a fade step. The audio call moves
 * the gains and makes the later transitions itself: a spent tail becomes a fade, and a finished
 * fade becomes idle.
 */
#include "lauvrin/engine/Chain.h"

#include <algorithm>
#include <cmath>

namespace mqe
{
namespace
{
// Moves value toward goal by step, never past it.
float approach(float value, float goal, float step) noexcept
{
    // min and max land exactly on the goal, which lets the float equality tests in processRun come
    // true and end the per-sample stepping.
    return value < goal ? std::min(value + step, goal) : std::max(value - step, goal);
}

constexpr float kOutputFadeSeconds = 0.03f;
constexpr float kSlotFadeSeconds = 0.02f;
} // namespace

Chain::Chain()
{
    for (int type = 0; type < kNumTypes; ++type)
        for (int bank = 0; bank < kBanks; ++bank)
            units[bank][type] = makeEffect(type);
}

void Chain::prepare(double rate)
{
    // A rate that is zero, negative or not finite leaves the previous one in force, so the
    // divisions below stay finite.
    if (std::isfinite(rate) && rate > 0.0)
        sampleRate = rate;
    for (auto& bank : units)
        for (auto& unit : bank)
            unit->prepare(sampleRate);
    // At 48 kHz these are 1/1440 and 1/960 per sample. load, enterTail and fadeOut each replace
    // fadeStep, while gainStep holds until the next prepare.
    fadeStep = static_cast<float>(1.0 / (kOutputFadeSeconds * sampleRate));
    gainStep = static_cast<float>(1.0 / (kSlotFadeSeconds * sampleRate));
    stop();
}

void Chain::load(const Patch& patch, float fade)
{
    count = std::clamp(patch.count, 0, Patch::kMaxSlots);
    int perType[kNumTypes] {};
    for (int i = 0; i < count; ++i)
    {
        const auto& slot = patch.slots[i];
        const int type = clampType(slot.type);
        slotType[i] = type;
        // perType counts the slots of this type met so far: two slots of type 9 get banks 0 and 1,
        // so neither overwrites the other's delay lines or phases.
        slotBank[i] = perType[type]++ == 0 ? 0 : 1;
        slotVariant[i] = std::clamp(slot.variant, 0, fxInfo(type).variants - 1);
        // Setting both arrays makes a new patch start on its values; a glide begins only when
        // target is changed later.
        for (int k = 0; k < kNumValues; ++k)
            current[i][k] = target[i][k] = slot.value[k];
        gain[i] = gainTarget[i] = slot.silent ? 0.0f : 1.0f;
        units[slotBank[i]][type]->reset();
    }
    // One step is taken per 32-sample run, with a time constant of 0.5 s: at 48 kHz, 1 -
    // exp(-32/24000), about 0.0013.
    valueCoef = static_cast<float>(1.0 - std::exp(-32.0 / (0.5 * sampleRate)));
    state = playing;
    inGain = inTarget = 1.0f;
    outGain = fade > 0.0f ? 0.0f : 1.0f;
    outTarget = 1.0f;
    // The floor of 1 ms keeps a fade of 0 from dividing by zero.
    fadeStep = static_cast<float>(1.0 / (std::max(static_cast<double>(fade), 0.001) * sampleRate));
    tailLeft = 0;
}

void Chain::enterTail(float fade, int tailSamples) noexcept
{
    // The output target is left as it is, so a chain still fading in goes on rising while its
    // input falls. Both gains share fadeStep, so that rise now takes the new speed too.
    state = tail;
    inTarget = 0.0f;
    fadeStep = static_cast<float>(1.0 / (std::max(static_cast<double>(fade), 0.001) * sampleRate));
    tailLeft = tailSamples;
}

void Chain::fadeOut() noexcept
{
    // The fade starts from the gains as they stand: from 1 the output takes 30 ms, from 0.5 half
    // as long.
    state = fading;
    inTarget = outTarget = 0.0f;
    fadeStep = static_cast<float>(1.0 / (kOutputFadeSeconds * sampleRate));
}

void Chain::stop() noexcept
{
    state = idle;
    inGain = inTarget = outGain = outTarget = 0.0f;
}

void Chain::process(const float* inL, const float* inR, float* outL, float* outR, int numSamples, const FxContext& context)
{
    // 100 samples run as 32, 32, 32 and 4, which fits the work buffers. The state is tested before
    // each run, so a chain that goes idle midway leaves the rest of the output untouched.
    for (int start = 0; start < numSamples && state != idle; start += kMaxBlock)
        processRun(inL + start, inR + start, outL + start, outR + start, std::min(kMaxBlock, numSamples - start), context);
}

void Chain::processRun(const float* inL, const float* inR, float* outL, float* outR, int n, const FxContext& context) noexcept
{
    for (int i = 0; i < count; ++i)
        for (int k = 0; k < kNumValues; ++k)
            current[i][k] += (target[i][k] - current[i][k]) * valueCoef;

    // A gain that has reached its target stays there, so the per-sample steps are only taken while
    // it moves.
    if (inGain == inTarget)
        for (int s = 0; s < n; ++s)
        {
            workL[s] = inL[s] * inGain;
            workR[s] = inR[s] * inGain;
        }
    else
        for (int s = 0; s < n; ++s)
        {
            inGain = approach(inGain, inTarget, fadeStep);
            workL[s] = inL[s] * inGain;
            workR[s] = inR[s] * inGain;
        }

    for (int i = 0; i < count; ++i)
    {
        const int type = slotType[i];
        // The physical values only change while the values glide.
        if (! std::equal(current[i], current[i] + kNumValues, mapped[i].normalised) || mapped[i].type != type)
        {
            for (int k = 0; k < kNumValues; ++k)
            {
                mapped[i].normalised[k] = current[i][k];
                mapped[i].physical[k] = toPhysical(type, k, current[i][k]);
            }
            // The type starts at -1, which forces the first mapping. It is compared along with the
            // values because a new patch can put another effect in the slot with the same four
            // numbers.
            mapped[i].type = type;
        }
        // A slot that is silent or fading keeps running; only its output is blended away.
        const bool blend = gain[i] < 1.0f || gainTarget[i] < 1.0f;
        // The unit overwrites the work buffers, so its input has to be saved before the call.
        if (blend)
        {
            std::copy(workL, workL + n, dryL);
            std::copy(workR, workR + n, dryR);
        }
        units[slotBank[i]][type]->process(workL, workR, n, mapped[i].physical, current[i], slotVariant[i], context);
        if (blend)
            for (int s = 0; s < n; ++s)
            {
                // A gain of 0 passes the slot's input on unchanged rather than muting the chain.
                // With dry 0.8, wet 0.4 and gain 0.25 the sample is 0.8 - 0.4 * 0.25 = 0.7.
                gain[i] = approach(gain[i], gainTarget[i], gainStep);
                workL[s] = dryL[s] + (workL[s] - dryL[s]) * gain[i];
                workR[s] = dryR[s] + (workR[s] - dryR[s]) * gain[i];
            }
    }

    if (outGain == outTarget)
        for (int s = 0; s < n; ++s)
        {
            outL[s] += workL[s] * outGain;
            outR[s] += workR[s] * outGain;
        }
    else
        for (int s = 0; s < n; ++s)
        {
            outGain = approach(outGain, outTarget, fadeStep);
            outL[s] += workL[s] * outGain;
            outR[s] += workR[s] * outGain;
        }

    if (state == tail)
    {
        // The count began in enterTail, so it includes the input fade. It is checked once per run:
        // a tail of 1000 samples ends after the 32nd full run, at 1024, and the output fade begins
        // with the next run.
        tailLeft -= n;
        if (tailLeft <= 0)
            fadeOut();
    }
    else if (state == fading && outGain <= 0.0f)
        stop();
}
} // namespace mqe
