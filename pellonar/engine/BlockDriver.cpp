// The vector loops of this file are built once per processor family (see lanes/Targets.h): the
// file is compiled again for each; the parts inside the guard only once.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "pellonar/engine/BlockDriver.cpp"
#include <hwy/foreach_target.h> // IWYU pragma: keep
#include <hwy/highway.h>

// The block driver: preparation, and the host block in chunks and sub-blocks of at most 32 samples
// with the input stage, the racks and the output stage.

#include "Engine.h"
#include "lanes/Targets.h"

#include "Law.h"

#include "common/DenormalGuard.h"

#include <algorithm>
#include <cmath>

#ifndef PELLONAR_BLOCK_DRIVER_ONCE
#define PELLONAR_BLOCK_DRIVER_ONCE

namespace pln
{

namespace
{
float decibelsToGain(float decibels)
{
    return std::pow(10.0f, decibels / 20.0f);
}

float perSample(double seconds, double rate)
{
    return static_cast<float>(poleSeconds(seconds, rate));
}
} // namespace

void Engine::prepare(double rate, int maximumBlockSize, const Settings& snapshot)
{
    prepared.store(false, std::memory_order_release);
    settings = snapshot;
    ringStep.store(rate > 144000.0 ? 4 : (rate > 72000.0 ? 2 : 1), std::memory_order_relaxed);
    ringCount = 0;

    sampleRate = rate > 0.0 ? rate : 48000.0;
    maxBlock = std::max(64, maximumBlockSize);

    racks[0].prepare(sampleRate);
    racks[1].prepare(sampleRate);
    latency = racks[0].latency(); // the tape's U + the rotor's 4

    int ringLength = 4;
    while (ringLength < racks[0].tape.baseDelay + 16)
        ringLength *= 2;
    dryDelay[0].prepare(ringLength);
    dryDelay[1].prepare(ringLength);
    scratch.assign(static_cast<std::size_t>(maxBlock), 0.0f);

    const auto rampLength = static_cast<int>(std::floor(0.05 * sampleRate));
    mixRamp.setLength(rampLength);
    outputRamp.setLength(rampLength);
    inputRamp.setLength(rampLength);

    coefficients.dryPower = perSample(0.05, sampleRate);
    coefficients.slowPower = perSample(1.5, sampleRate);
    coefficients.monoStep = static_cast<float>(1.0 / (0.01 * sampleRate));
    coefficients.attack = perSample(0.03, sampleRate);
    coefficients.release = perSample(0.3, sampleRate);
    coefficients.recovery = perSample(0.004, sampleRate);
    coefficients.matchStep = static_cast<float>(poleSeconds(0.4, sampleRate, kSubBlock));

    reset();
    prepared.store(true, std::memory_order_release);
}

void Engine::processBlock(float* const* channels, int numChannels, int numSamples, int inputChannels,
                          int outputChannels, const Settings& snapshot, const HostTime& time)
{
    const cskl::ScopedDenormalGuard denormals;

    if (!prepared.load(std::memory_order_acquire))
    {
        for (int c = 0; c < numChannels; ++c)
            if (channels[c] != nullptr && numSamples > 0)
                std::fill_n(channels[c], numSamples, 0.0f);
        return;
    }

    if (hold.load(std::memory_order_relaxed) == 0)
        settings = snapshot; // while held the previous snapshot stays
    host = time;

    if (numSamples <= 0 || numChannels <= 0)
        return;

    if (hold.load(std::memory_order_relaxed) == 0)
        takePending();

    const bool monoInput = numChannels < 2 || inputChannels < 2;
    const bool monoOutput = numChannels < 2 || outputChannels < 2;
    for (int pos = 0; pos < numSamples;)
    {
        const int count = std::min(numSamples - pos, maxBlock);
        float* left = channels[0] + pos;
        float* right = numChannels >= 2 ? channels[1] + pos : scratch.data();
        if (monoInput)
            std::copy_n(left, count, right); // a mono input feeds both sides

        processChunk(left, right, count, pos, numSamples);

        if (monoOutput)
            for (int i = 0; i < count; ++i)
                left[i] = (left[i] + right[i]) * 0.5f;
        pos += count;
    }

    publishBlock();
}

void Engine::processChunk(float* left, float* right, int count, int chunkStart, int blockLength)
{
    outputRamp.setTarget(decibelsToGain(settings.output));
    inputRamp.setTarget(decibelsToGain(settings.input));

    float chunkPeak = 0.0f;
    for (int offset = 0; offset < count;)
    {
        const int n = std::min(kSubBlock, count - offset);
        const int blockOffset = chunkStart + offset;
        processSubBlock(left + offset, right + offset, n, blockOffset, blockOffset + n >= blockLength, chunkPeak);
        offset += n;
    }

    publishChunk(chunkPeak);
    minGain = 1.0f;
}

void Engine::processSubBlock(float* left, float* right, int n, int blockOffset, bool lastInBlock, float& chunkPeak)
{
    publishHostFacts();
    moveMorphAndBlend(n, blockOffset);
    mixRamp.setTarget(std::clamp(heard.mix, 0.0f, 1.0f));
    runInputStage(left, right, n, chunkPeak);
    renderRacks(left, right, dry[0], dry[1], n, blockOffset);
    if (lastInBlock)
        for (int i = 0; i < 13; ++i)
            publish(readout.crazyValues[i], wobbledA.*law::crazy[i].field);
    runOutputStage(left, right, dry[0], dry[1], n);
}

namespace
{
// A gain ramp's values for the n samples of a sub-block, in order.
void fillRamp(GainRamp& ramp, float* gains, int n)
{
    if (ramp.stepsLeft <= 0)
    {
        std::fill_n(gains, n, ramp.target);
        return;
    }
    for (int j = 0; j < n; ++j)
        gains[j] = ramp.next();
}
} // namespace

// The stages below keep the running values of their loops in locals: the buffers they write are
// floats, which the compiler must assume may alias the engine's float members, so it would store
// and reload every member around every sample.
PLN_BUILD_INLINE void Engine::runDryRingsBody(const float* left, const float* right, int n)
{
    // Into the dry rings and out again `latency` samples later: sample j comes from the ring while
    // j < latency, else from this sub-block's own input; then the input goes into the ring. (While
    // the ring is longer than the latency, no sample is written over before it is read.)
    for (int c = 0; c < 2; ++c)
    {
        float* const samples = dryDelay[c].samples.data();
        const int mask = dryDelay[c].mask;
        const float* in = c == 0 ? left : right;
        float* out = dry[c];
        int write = dryDelay[c].write;
        if (latency >= 0 && latency <= mask && n <= mask + 1)
        {
            const int fromRing = std::min(n, latency);
            const int start = (write - latency) & mask;
            const int beforeWrap = std::min(fromRing, mask + 1 - start);
            std::copy_n(samples + start, beforeWrap, out);
            std::copy_n(samples, fromRing - beforeWrap, out + beforeWrap);
            std::copy_n(in, n - fromRing, out + fromRing);
            const int intoEnd = std::min(n, mask + 1 - write);
            std::copy_n(in, intoEnd, samples + write);
            std::copy_n(in + intoEnd, n - intoEnd, samples);
            dryDelay[c].write = (write + n) & mask;
            continue;
        }
        for (int k = 0; k < n; ++k)
        {
            samples[write] = in[k];
            write = (write + 1) & mask;
            out[k] = samples[(write - 1 - latency) & mask];
        }
        dryDelay[c].write = write;
    }
}

PLN_BUILD_INLINE void Engine::runOutputStageBody(float* left, float* right, const float* dryLeft, const float* dryRight, int n)
{
    const OutputCoefficients c = coefficients;
    const bool limiting = settings.outLimit;
    const float monoTarget = settings.monoCheck ? 1.0f : 0.0f;
    const float count = static_cast<float>(n);

    float mixes[kSubBlock], outputGains[kSubBlock], fractions[kSubBlock];
    fillRamp(mixRamp, mixes, n);
    fillRamp(outputRamp, outputGains, n);
    for (int j = 0; j < n; ++j)
        fractions[j] = static_cast<float>(j) / count;
    const float matchFrom = matchGainStart, matchTo = matchGain;

    // What needs none of the running values, for the whole sub-block ahead of the loop that
    // carries them (so it goes in vectors): the dry power, the mix of the racks' contribution into
    // the dry signal and its power, and the output gain on the mix.
    float dryNows[kSubBlock], wetNows[kSubBlock], mixedLeft[kSubBlock], mixedRight[kSubBlock];
    for (int j = 0; j < n; ++j)
    {
        const float dl = dryLeft[j];
        const float dr = dryRight[j];
        dryNows[j] = (dl * dl + dr * dr) * 0.5f;
        const float outLeft = dl + mixes[j] * wet[0][j];
        const float outRight = dr + mixes[j] * wet[1][j];
        wetNows[j] = (outLeft * outLeft + outRight * outRight) * 0.5f;
        const float gain = outputGains[j] * (matchFrom + fractions[j] * (matchTo - matchFrom));
        mixedLeft[j] = outLeft * gain;
        mixedRight[j] = outRight * gain;
    }

    float dryPow = dryPower, slowDryPow = slowDry, slowWetPow = slowWet, mono = monoWeight;
    float envelope = limitEnvelope, catchGain = limitGain, lowest = minGain;
    float peakLeft = blockPeaks[2], peakRight = blockPeaks[3];
    // The editor's ring speed is read once per sub-block; the frames written are published at its end.
    const int step = ringStep.load(std::memory_order_relaxed);
    const int framesBefore = ringWrite.load(std::memory_order_relaxed);
    int frames = framesBefore;
    int sinceFrame = ringCount;
    // A settled mono weight stays where it is (its step is 0), and without the limiter a catch gain
    // of 1 stays 1 (the instant gain is 1 and nothing is left to recover): those two chains from
    // sample to sample need not run.
    const bool monoMoving = !(mono == monoTarget);
    const bool catching = limiting || !(catchGain == 1.0f);

    for (int j = 0; j < n; ++j)
    {
        const float dryNow = dryNows[j];
        dryPow += c.dryPower * (dryNow - dryPow);
        if (dryPow > 1e-5f) // the slow powers follow only while the dry signal is present
        {
            slowDryPow += c.slowPower * (dryNow - slowDryPow);
            slowWetPow += c.slowPower * (wetNows[j] - slowWetPow);
        }

        float outLeft = mixedLeft[j];
        float outRight = mixedRight[j];

        if (monoMoving)
            mono = mono + std::clamp(monoTarget - mono, -c.monoStep, c.monoStep); // moveToward
        if (mono > 0.0f)
        {
            const float mid = (outLeft + outRight) * 0.5f;
            outLeft += (mid - outLeft) * mono;
            outRight += (mid - outRight) * mono;
        }

        // Limiter: a slow envelope sets the level, an instant gain catches what still pokes out.
        const float p = std::max(std::abs(outLeft), std::abs(outRight));
        envelope += (p > envelope ? c.attack : c.release) * (p - envelope);
        float a = 1.0f;
        float b = 1.0f;
        if (limiting)
        {
            if (envelope > kLimitCeiling)
                a = kLimitCeiling / envelope;
            if (a * p > kLimitCeiling)
                b = kLimitCeiling / (a * p);
        }
        // A catch gain of 1 with nothing to catch stays 1; testing for that keeps the gain's
        // longer chain of operations out of the way while the limiter only listens.
        if (catching && (b < 1.0f || !(catchGain == 1.0f)))
            catchGain = std::min(b, catchGain + c.recovery * (1.0f - catchGain));
        lowest = std::min(lowest, a * catchGain);
        outLeft *= a * catchGain;
        outRight *= a * catchGain;

        left[j] = outLeft;
        right[j] = outRight;

        if (++sinceFrame >= step)
        {
            sinceFrame = 0;
            const int index = frames & (kRingSize - 1);
            rings[0][index].store((dryLeft[j] + dryRight[j]) * 0.5f, std::memory_order_relaxed);
            rings[1][index].store(outLeft, std::memory_order_relaxed);
            rings[2][index].store(outRight, std::memory_order_relaxed);
            // Only the low bits index the rings, so the count may wrap.
            frames = static_cast<int>(static_cast<unsigned>(frames) + 1u);
        }
        peakLeft = std::max(peakLeft, std::abs(outLeft));
        peakRight = std::max(peakRight, std::abs(outRight));
    }
    if (frames != framesBefore)
        ringWrite.store(frames, std::memory_order_release);
    ringCount = sinceFrame;
    dryPower = dryPow;
    slowDry = slowDryPow;
    slowWet = slowWetPow;
    monoWeight = mono;
    limitEnvelope = envelope;
    limitGain = catchGain;
    minGain = lowest;
    blockPeaks[2] = peakLeft;
    blockPeaks[3] = peakRight;

    // Output match for the next sub-block: the gain ramps inside each sub-block toward the value
    // computed at the end of the one before.
    matchGainStart = matchGain;
    float target = 1.0f;
    if (settings.outMatch)
        target = slowDry > 1e-8f && slowWet > 1e-10f ? std::clamp(std::sqrt(slowDry / slowWet), 0.25118864f, 3.981072f)
                                                     : matchGain; // silence: the gain holds
    const float matchStep = n == kSubBlock ? c.matchStep : static_cast<float>(poleSeconds(0.4, sampleRate, n));
    matchGain += matchStep * (target - matchGain);
}

} // namespace pln

#endif // PELLONAR_BLOCK_DRIVER_ONCE

HWY_BEFORE_NAMESPACE();
namespace pln::HWY_NAMESPACE
{
namespace hn = hwy::HWY_NAMESPACE;

// The input gain on the cleaned input (a non-finite sample is heard as silence, as
// cskl::finiteOrZero has it), and each side's peak: the largest of a set of magnitudes is the same
// whatever the order they are compared in, so the peaks go a vector at a time.
template <class D>
HWY_INLINE void cleanInput(D d, float* left, float* right, const float* gains, int j, hn::Vec<D>& peakLeft,
                           hn::Vec<D>& peakRight)
{
    const auto l = hn::LoadU(d, left + j);
    const auto r = hn::LoadU(d, right + j);
    const auto g = hn::LoadU(d, gains + j);
    const auto cleanLeft = hn::IfThenElseZero(hn::IsFinite(l), l) * g;
    const auto cleanRight = hn::IfThenElseZero(hn::IsFinite(r), r) * g;
    hn::StoreU(cleanLeft, d, left + j);
    hn::StoreU(cleanRight, d, right + j);
    // As std::max(peak, x) does: a NaN (from a broken gain) never becomes the peak.
    const auto absLeft = hn::Abs(cleanLeft);
    const auto absRight = hn::Abs(cleanRight);
    peakLeft = hn::IfThenElse(hn::Lt(peakLeft, absLeft), absLeft, peakLeft);
    peakRight = hn::IfThenElse(hn::Lt(peakRight, absRight), absRight, peakRight);
}

void engineInputStage(Engine& self, float* left, float* right, int n, float& chunkPeak)
{
    float gains[Engine::kSubBlock];
    fillRamp(self.inputRamp, gains, n);
    const hn::ScalableTag<float> d;
    const hn::CappedTag<float, 1> one;
    const int lanes = static_cast<int>(hn::Lanes(d));
    // This sub-block's peaks, then the block's and the chunk's peaks with them.
    auto peaksLeft = hn::Zero(d), peaksRight = hn::Zero(d);
    auto peakLeft = hn::Zero(one), peakRight = hn::Zero(one);
    int j = 0;
    for (; j + lanes <= n; j += lanes)
        cleanInput(d, left, right, gains, j, peaksLeft, peaksRight);
    for (; j < n; ++j)
        cleanInput(one, left, right, gains, j, peakLeft, peakRight);
    const float leftPeak = std::max(hn::GetLane(peakLeft), hn::GetLane(hn::MaxOfLanes(d, peaksLeft)));
    const float rightPeak = std::max(hn::GetLane(peakRight), hn::GetLane(hn::MaxOfLanes(d, peaksRight)));
    self.blockPeaks[0] = std::max(self.blockPeaks[0], leftPeak);
    self.blockPeaks[1] = std::max(self.blockPeaks[1], rightPeak);
    chunkPeak = std::max(chunkPeak, std::max(leftPeak, rightPeak));
    self.runDryRingsBody(left, right, n);
}
void engineOutputStage(Engine& self, float* left, float* right, const float* dryLeft, const float* dryRight, int n)
{
    self.runOutputStageBody(left, right, dryLeft, dryRight, n);
}
} // namespace pln::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace pln
{
HWY_EXPORT(engineInputStage);

void Engine::runInputStage(float* left, float* right, int n, float& chunkPeak)
{
    HWY_DYNAMIC_DISPATCH(engineInputStage)(*this, left, right, n, chunkPeak);
}
HWY_EXPORT(engineOutputStage);

void Engine::runOutputStage(float* left, float* right, const float* dryLeft, const float* dryRight, int n)
{
    HWY_DYNAMIC_DISPATCH(engineOutputStage)(*this, left, right, dryLeft, dryRight, n);
}
} // namespace pln
#endif
