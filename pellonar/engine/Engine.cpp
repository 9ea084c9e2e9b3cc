#include "Engine.h"

#include "ChainOrder.h"
#include "SoundBlend.h"

#include "common/CpuClones.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace pln
{

namespace
{
float smoothstep(float x)
{
    return x * x * (3.0f - 2.0f * x);
}

float clamp01(float x)
{
    return std::clamp(x, 0.0f, 1.0f);
}

// The rack crossfade of two different layouts: rack 1's share rises over the middle half of the
// morph travel (0.25 to 0.75) with a smoothstep.
float splitBlend(float p)
{
    return smoothstep(std::clamp((p - 0.25f) * 2.0f, 0.0f, 1.0f));
}

// Time of one order-change fade: an accident swap fades slowly, a new order quickly.
double fadeSeconds(bool swapFade)
{
    return swapFade ? 0.25 : 0.01;
}
} // namespace

Engine::Engine() = default;

void Engine::offerOther(const Settings& otherSound, int heardSlot, bool otherPresent)
{
    pendingLock.enter();
    pendingOther = otherSound;
    pendingSlot = heardSlot;
    pendingHasOther = otherPresent;
    pending.exchange(true, std::memory_order_release);
    pendingLock.exit();
}

bool Engine::takePending()
{
    if (!pending.load(std::memory_order_acquire))
        return false;
    if (!pendingLock.tryEnter())
        return false; // the message thread is writing: the next block tries again
    other = pendingOther;
    slot = pendingSlot;
    hasOther = pendingHasOther;
    pending.exchange(false, std::memory_order_relaxed);
    pendingLock.exit();
    return true;
}

float Engine::otherPosition() const
{
    if (!hasOther)
        return 0.0f;
    return slot == 0 ? morph.morphPos : 1.0f - morph.morphPos;
}

int Engine::swappedOrder(int code) const
{
    const int at = shakes.swapIndex;
    if (at < 0)
        return code;
    int chain[kModuleCount];
    law::decodeOrder(code, chain);
    std::swap(chain[at], chain[at + 1]);
    return law::encodeOrder(chain);
}

void Engine::blendSounds()
{
    const float x = otherPosition();
    split = blendBoth(settings, other, x, onWeights, blendA, blendB);
    heard = clamp01(x) >= 0.5f ? blendB : blendA; // a NaN position counts as 0
}

void Engine::reset()
{
    takePending();

    morph.reset(settings.morph);
    matchGain = matchGainStart = 1.0f;
    dryPower = slowDry = slowWet = 0.0f;
    monoWeight = settings.monoCheck ? 1.0f : 0.0f;
    limitGain = minGain = 1.0f;
    limitEnvelope = 0.0f;

    blendSounds();

    moment.ppq = 0.0;
    moment.seconds = 0.0;
    shakes.reset(settings.kick);

    float h = 0.0f;
    const float p = hasOther ? (slot == 0 ? morph.morphPos : 1.0f - morph.morphPos) : -0.5f;
    if (split)
        h = splitBlend(p);
    else
        h = hasOther && p >= 0.5f ? 1.0f : 0.0f;
    rackMix = slot == 0 ? h : 1.0f - h;

    for (Rack& rack : racks)
    {
        rack.reset();
        for (int m = 0; m < kModuleCount; ++m)
            rack.heads[m]->level = settings.solo >= 0 ? (m == settings.solo ? 1.0f : 0.0f) : onWeights[m];
    }
    if (rackMix < 1.0f)
        startRack(0);
    if (rackMix > 0.0f)
        startRack(1);

    dryDelay[0].clear();
    dryDelay[1].clear();

    mixRamp.jump(heard.mix);
    outputRamp.jump(std::pow(10.0f, settings.output / 20.0f));
    inputRamp.jump(std::pow(10.0f, settings.input / 20.0f));
}

void Engine::startRack(int index)
{
    Rack& rack = racks[index];
    const Rack& partner = racks[1 - index];
    for (int m = 0; m < kModuleCount; ++m)
        rack.heads[m]->level = partner.heads[m]->level;

    const int order = index == slot ? blendA.order : blendB.order;
    rack.orderCode = swappedOrder(order);
    law::decodeOrder(rack.orderCode, rack.chain);
    rack.baseOrder = order;
    rack.fadeGain = 1.0f;
    rack.holdCount = 0;
    rack.swapFade = false;
    rack.idle = false;
}

void Engine::moveMorphAndBlend(int n, int blockOffset)
{
    const MorphTime morphTime{host.tempo(), host.barQuarters(), host.rolling(), host.ppqKnown, host.ppq, blockOffset};
    morph.advance(settings, morphTime, autoPin, autoPaused, autoOrigin.load(std::memory_order_relaxed), n, sampleRate);
    blendSounds();
}

void Engine::renderRacks(const float* inLeft, const float* inRight, const float* dryLeft, const float* dryRight, int n,
                         int blockOffset)
{
    const double rate = sampleRate;
    const double t = n / rate;
    const double tempo = host.tempo();
    const double barQuarters = host.barQuarters();
    const bool rolling = host.rolling();
    const auto seedBits = static_cast<std::uint32_t>(seed.load(std::memory_order_relaxed));

    // Song time: while rolling the moment stands at the host position of this sub-block.
    if (rolling)
    {
        moment.ppq = host.ppq + blockOffset * tempo / 60.0 / rate;
        moment.seconds = moment.ppq * 60.0 / tempo;
    }
    moment.bpm = static_cast<float>(tempo);
    moment.barQuarters = static_cast<float>(barQuarters);
    moment.kaputt = clamp01(heard.kaputt);
    moment.seed = static_cast<int>(seedBits);

    // Shakes and accidents.
    shakes.advanceClock(t);
    shakes.shake(heard.kick, moment.ppq, tempo, t, seedBits);
    shakes.expireSwap();
    shakes.accidents(heard.accidents, moment.kaputt, moment.seconds, seedBits);
    shakes.updateKickLevel(n, rate);
    shakes.fillMoment(moment);

    // With the transport stopped the clocks run on by themselves.
    if (!rolling)
    {
        moment.ppq += t * tempo / 60.0;
        moment.seconds += t;
    }

    // The wobble moves the blended values; the other rack keeps its own layout.
    wobbledA = blendA;
    shakes.applyWobble(wobbledA, moment.seconds, t, n, rate, seedBits);
    wobbledB = wobbledA;
    for (int m = 0; m < kModuleCount; ++m)
    {
        wobbledB.*kModuleSwitch[m] = blendB.*kModuleSwitch[m];
        for (int i = 0; i < partsOf[m].intCount; ++i)
            wobbledB.*partsOf[m].ints[i] = blendB.*partsOf[m].ints[i];
    }
    wobbledB.accidents = blendB.accidents;
    wobbledB.order = blendB.order;

    shakes.moduleTargets(heard.solo, onWeights, t, n, rate, levelTargets, levelRates);

    // Rack crossfade: across the middle of the morph travel when the layouts differ, otherwise
    // the louder rack takes over completely.
    const float mixBefore = rackMix;
    float target = 0.0f;
    if (split)
    {
        const float p = hasOther ? (slot == 0 ? morph.morphPos : 1.0f - morph.morphPos) : -0.5f;
        target = splitBlend(p);
        if (slot == 1)
            target = 1.0f - target;
    }
    else
    {
        target = rackMix >= 0.5f ? 1.0f : 0.0f;
    }
    rackMix = moveToward(rackMix, target, static_cast<float>(n / (0.03 * rate)));

    std::fill_n(wet[0], n, 0.0f);
    std::fill_n(wet[1], n, 0.0f);
    runRack(0, 1.0f - mixBefore, 1.0f - rackMix, inLeft, inRight, dryLeft, dryRight, n);
    runRack(1, mixBefore, rackMix, inLeft, inRight, dryLeft, dryRight, n);

    float heardLevels[kModuleCount];
    const Rack& louder = louderRack();
    for (int m = 0; m < kModuleCount; ++m)
        heardLevels[m] = louder.heads[m]->level;
    shakes.clearDueFlips(heardLevels, levelTargets);
}

CSKL_CPU_CLONES void Engine::runRack(int index, float weightStart, float weightEnd, const float* inLeft, const float* inRight,
                     const float* dryLeft, const float* dryRight, int n)
{
    Rack& rack = racks[index];
    if (!(weightStart > 0.0f) && !(weightEnd > 0.0f))
    {
        if (!rack.idle)
            rack.reset(); // silent for a whole sub-block: clear it once
        return;
    }

    float gainStart = rack.fadeGain;
    if (rack.idle)
    {
        startRack(index);
        gainStart = 1.0f;
    }

    float* left = work[0];
    float* right = work[1];
    std::copy_n(inLeft, n, left);
    std::copy_n(inRight, n, right);

    const Settings& rackSettings = index == slot ? wobbledA : wobbledB;
    const int desired = rackSettings.order;
    const int desiredCode = swappedOrder(desired);
    const double rate = sampleRate;

    bool fadedOut = false;
    if (desiredCode != rack.orderCode)
    {
        rack.swapFade = desired == rack.baseOrder;
        const auto step = static_cast<float>(n / (rate * fadeSeconds(rack.swapFade)));
        rack.fadeGain = std::max(0.0f, rack.fadeGain - step);
        fadedOut = rack.fadeGain <= 0.0f;
    }
    else
    {
        rack.baseOrder = desired;
        if (rack.holdCount > 0)
            rack.holdCount -= n;
        else
            rack.fadeGain = std::min(1.0f, rack.fadeGain + static_cast<float>(n / (rate * fadeSeconds(rack.swapFade))));
    }
    const float gainEnd = rack.fadeGain;
    const float count = static_cast<float>(n);

    // The rack's input fades too, so that tails die away in the old order.
    if (gainStart < 1.0f || gainEnd < 1.0f)
        for (int j = 0; j < n; ++j)
        {
            const float g = std::sqrt(smoothstep(clamp01(gainStart + (gainEnd - gainStart) * static_cast<float>(j) / count)));
            left[j] *= g;
            right[j] *= g;
        }

    for (int k = 0; k < kModuleCount; ++k)
    {
        const int m = rack.chain[k];
        ModuleHead& head = *rack.heads[m];
        const float before = head.level;
        head.level = moveToward(before, levelTargets[m], levelRates[m]);
        moment.kickLevel = shakes.kickLevel * shakes.kickShare[m];
        rack.run(m, rackSettings, left, right, n, moment, smoothstep(clamp01(before)), smoothstep(clamp01(head.level)));
    }

    if (fadedOut)
    {
        // Install the new order; stay silent until the delay lines have passed the old material.
        law::decodeOrder(desiredCode, rack.chain);
        rack.orderCode = desiredCode;
        rack.baseOrder = desired;
        rack.holdCount = latency + 32;
    }

    if (gainStart == gainEnd)
    {
        // No fade moving: its factor is the same at every sample (gainStart + 0*u is gainStart).
        const float fade = smoothstep(clamp01(gainStart));
        for (int j = 0; j < n; ++j)
        {
            const float u = static_cast<float>(j) / count;
            const float w = (weightStart + (weightEnd - weightStart) * u) * fade;
            wet[0][j] += (left[j] - dryLeft[j]) * w;
            wet[1][j] += (right[j] - dryRight[j]) * w;
        }
        return;
    }
    for (int j = 0; j < n; ++j)
    {
        const float u = static_cast<float>(j) / count;
        const float w = (weightStart + (weightEnd - weightStart) * u) *
                        smoothstep(clamp01(gainStart + (gainEnd - gainStart) * u));
        wet[0][j] += (left[j] - dryLeft[j]) * w;
        wet[1][j] += (right[j] - dryRight[j]) * w;
    }
}

} // namespace pln
