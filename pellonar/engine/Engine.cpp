// The vector loops of this file are built once per processor family (see lanes/Targets.h): the
// file is compiled again for each; the parts inside the guard only once.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "pellonar/engine/Engine.cpp"
#include <hwy/foreach_target.h> // IWYU pragma: keep
#include <hwy/highway.h>

#include "Engine.h"
#include "lanes/Targets.h"

#include "ChainOrder.h"
#include "SoundBlend.h"

#include <algorithm>
#include <cmath>
#include <utility>

#ifndef PELLONAR_ENGINE_ONCE
#define PELLONAR_ENGINE_ONCE

namespace pln
{

namespace
{
// The chain position of a module, or -1 when the chain does not hold it.
int positionInChain(const Rack& rack, int module)
{
    for (int k = 0; k < kModuleCount; ++k)
        if (rack.chain[k] == module)
            return k;
    return -1;
}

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
    moment.clockSines = &clockSines;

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
    const float weightsStart[2] = {1.0f - mixBefore, mixBefore};
    const float weightsEnd[2] = {1.0f - rackMix, rackMix};
    const auto heard = [&](int index) { return weightsStart[index] > 0.0f || weightsEnd[index] > 0.0f; };
    const int rotorAt[2] = {positionInChain(racks[0], kRotor), positionInChain(racks[1], kRotor)};
    if (pairRotors && heard(0) && heard(1) && !racks[0].idle && !racks[1].idle && rotorAt[0] >= 0 && rotorAt[1] >= 0)
    {
        // Both racks run and neither starts now: each runs up to its rotor, the two rotors run as a
        // pair, then each runs the rest. The racks share nothing but the kick, which reaches both
        // rotors alike, so every rack computes exactly what it would alone.
        const RackPass passes[2] = {beginRack(0, inLeft, inRight, n), beginRack(1, inLeft, inRight, n)};
        runModules(0, 0, rotorAt[0], n, passes[0]);
        runModules(1, 0, rotorAt[1], n, passes[1]);
        float before[2];
        for (int index = 0; index < 2; ++index)
        {
            before[index] = racks[index].rotor.level;
            stepLevel(racks[index], kRotor);
        }
        const auto call = [&](int index) {
            return RotorState::Call{*passes[index].settings, work[index][0], work[index][1],
                                    smoothstep(clamp01(before[index])), smoothstep(clamp01(racks[index].rotor.level))};
        };
        RotorState::runPair(racks[0].rotor, call(0), racks[1].rotor, call(1), n, moment);
        runModules(0, rotorAt[0] + 1, kModuleCount, n, passes[0]);
        runModules(1, rotorAt[1] + 1, kModuleCount, n, passes[1]);
        endRack(0, passes[0], weightsStart[0], weightsEnd[0], dryLeft, dryRight, n);
        endRack(1, passes[1], weightsStart[1], weightsEnd[1], dryLeft, dryRight, n);
    }
    else
    {
        runRack(0, weightsStart[0], weightsEnd[0], inLeft, inRight, dryLeft, dryRight, n);
        runRack(1, weightsStart[1], weightsEnd[1], inLeft, inRight, dryLeft, dryRight, n);
    }

    float heardLevels[kModuleCount];
    const Rack& louder = louderRack();
    for (int m = 0; m < kModuleCount; ++m)
        heardLevels[m] = louder.heads[m]->level;
    shakes.clearDueFlips(heardLevels, levelTargets);
}

PLN_BUILD_INLINE void Engine::runRackBody(int index, float weightStart, float weightEnd, const float* inLeft,
                                     const float* inRight, const float* dryLeft, const float* dryRight, int n)
{
    Rack& rack = racks[index];
    if (!(weightStart > 0.0f) && !(weightEnd > 0.0f))
    {
        if (!rack.idle)
            rack.reset(); // silent for a whole sub-block: clear it once
        return;
    }
    const RackPass pass = beginRack(index, inLeft, inRight, n);
    runModules(index, 0, kModuleCount, n, pass);
    endRack(index, pass, weightStart, weightEnd, dryLeft, dryRight, n);
}

Engine::RackPass Engine::beginRack(int index, const float* inLeft, const float* inRight, int n)
{
    Rack& rack = racks[index];
    RackPass pass;
    pass.gainStart = rack.fadeGain;
    if (rack.idle)
    {
        startRack(index);
        pass.gainStart = 1.0f;
    }

    float* left = work[index][0];
    float* right = work[index][1];
    std::copy_n(inLeft, n, left);
    std::copy_n(inRight, n, right);

    pass.settings = index == slot ? &wobbledA : &wobbledB;
    pass.desired = pass.settings->order;
    pass.desiredCode = swappedOrder(pass.desired);
    const double rate = sampleRate;

    if (pass.desiredCode != rack.orderCode)
    {
        rack.swapFade = pass.desired == rack.baseOrder;
        const auto step = static_cast<float>(n / (rate * fadeSeconds(rack.swapFade)));
        rack.fadeGain = std::max(0.0f, rack.fadeGain - step);
        pass.fadedOut = rack.fadeGain <= 0.0f;
    }
    else
    {
        rack.baseOrder = pass.desired;
        if (rack.holdCount > 0)
            rack.holdCount -= n;
        else
            rack.fadeGain = std::min(1.0f, rack.fadeGain + static_cast<float>(n / (rate * fadeSeconds(rack.swapFade))));
    }
    pass.gainEnd = rack.fadeGain;
    const float gainStart = pass.gainStart, gainEnd = pass.gainEnd;
    const float count = static_cast<float>(n);

    // The rack's input fades too, so that tails die away in the old order.
    if (gainStart < 1.0f || gainEnd < 1.0f)
        for (int j = 0; j < n; ++j)
        {
            const float g = std::sqrt(smoothstep(clamp01(gainStart + (gainEnd - gainStart) * static_cast<float>(j) / count)));
            left[j] *= g;
            right[j] *= g;
        }
    return pass;
}

// A module's on-level moves toward its target once per sub-block; the kick reaches each module
// with its own share.
void Engine::stepLevel(Rack& rack, int module)
{
    ModuleHead& head = *rack.heads[module];
    head.level = moveToward(head.level, levelTargets[module], levelRates[module]);
    moment.kickLevel = shakes.kickLevel * shakes.kickShare[module];
}

void Engine::runModules(int index, int from, int to, int n, const RackPass& pass)
{
    Rack& rack = racks[index];
    for (int k = from; k < to; ++k)
    {
        const int m = rack.chain[k];
        const float before = rack.heads[m]->level;
        stepLevel(rack, m);
        rack.run(m, *pass.settings, work[index][0], work[index][1], n, moment, smoothstep(clamp01(before)),
                 smoothstep(clamp01(rack.heads[m]->level)));
    }
}

PLN_BUILD_INLINE void Engine::endRackBody(int index, const RackPass& pass, float weightStart, float weightEnd,
                                     const float* dryLeft, const float* dryRight, int n)
{
    Rack& rack = racks[index];
    if (pass.fadedOut)
    {
        // Install the new order; stay silent until the delay lines have passed the old material.
        law::decodeOrder(pass.desiredCode, rack.chain);
        rack.orderCode = pass.desiredCode;
        rack.baseOrder = pass.desired;
        rack.holdCount = latency + 32;
    }

    const float* left = work[index][0];
    const float* right = work[index][1];
    const float gainStart = pass.gainStart, gainEnd = pass.gainEnd;
    const float count = static_cast<float>(n);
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

#endif // PELLONAR_ENGINE_ONCE

HWY_BEFORE_NAMESPACE();
namespace pln::HWY_NAMESPACE
{
void engineRunRack(Engine& self, int index, float weightStart, float weightEnd, const float* inLeft, const float* inRight, const float* dryLeft, const float* dryRight, int n)
{
    self.runRackBody(index, weightStart, weightEnd, inLeft, inRight, dryLeft, dryRight, n);
}
void engineEndRack(Engine& self, int index, const Engine::RackPass& pass, float weightStart, float weightEnd, const float* dryLeft, const float* dryRight, int n)
{
    self.endRackBody(index, pass, weightStart, weightEnd, dryLeft, dryRight, n);
}
} // namespace pln::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace pln
{
HWY_EXPORT(engineRunRack);

void Engine::runRack(int index, float weightStart, float weightEnd, const float* inLeft, const float* inRight, const float* dryLeft, const float* dryRight, int n)
{
    HWY_DYNAMIC_DISPATCH(engineRunRack)(*this, index, weightStart, weightEnd, inLeft, inRight, dryLeft, dryRight, n);
}
HWY_EXPORT(engineEndRack);

void Engine::endRack(int index, const RackPass& pass, float weightStart, float weightEnd, const float* dryLeft, const float* dryRight, int n)
{
    HWY_DYNAMIC_DISPATCH(engineEndRack)(*this, index, pass, weightStart, weightEnd, dryLeft, dryRight, n);
}
} // namespace pln
#endif
