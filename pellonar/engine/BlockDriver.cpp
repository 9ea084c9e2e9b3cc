// The block driver: preparation, and the host block in chunks and sub-blocks of at most 32 samples
// with the input stage, the racks and the output stage.

#include "Engine.h"

#include "Law.h"

#include "common/CpuClones.h"
#include "common/DenormalGuard.h"
#include "common/NonFiniteInput.h"

#include <algorithm>
#include <cmath>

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

    if (!hold.load(std::memory_order_relaxed))
        settings = snapshot; // while held the previous snapshot stays
    host = time;

    if (numSamples <= 0 || numChannels <= 0)
        return;

    if (!hold.load(std::memory_order_relaxed))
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

CSKL_CPU_CLONES void Engine::runInputStage(float* left, float* right, int n, float& chunkPeak)
{
    for (int j = 0; j < n; ++j)
    {
        const float g = inputRamp.next();
        left[j] = cskl::finiteOrZero(left[j]) * g;
        right[j] = cskl::finiteOrZero(right[j]) * g;
        const float absLeft = std::abs(left[j]);
        const float absRight = std::abs(right[j]);
        blockPeaks[0] = std::max(blockPeaks[0], absLeft);
        blockPeaks[1] = std::max(blockPeaks[1], absRight);
        chunkPeak = std::max(chunkPeak, std::max(absLeft, absRight));

        dryDelay[0].push(left[j]);
        dryDelay[1].push(right[j]);
        dry[0][j] = dryDelay[0].ago(latency);
        dry[1][j] = dryDelay[1].ago(latency);
    }
}

CSKL_CPU_CLONES void Engine::runOutputStage(float* left, float* right, const float* dryLeft, const float* dryRight, int n)
{
    const OutputCoefficients& c = coefficients;
    const bool limiting = settings.outLimit;
    const float monoTarget = settings.monoCheck ? 1.0f : 0.0f;
    const float count = static_cast<float>(n);

    for (int j = 0; j < n; ++j)
    {
        const float m = mixRamp.next();
        const float outputGain = outputRamp.next();
        const float u = static_cast<float>(j) / count;

        const float dl = dryLeft[j];
        const float dr = dryRight[j];
        const float dryNow = (dl * dl + dr * dr) * 0.5f;
        dryPower += c.dryPower * (dryNow - dryPower);

        float outLeft = dl + m * wet[0][j];
        float outRight = dr + m * wet[1][j];
        const float wetNow = (outLeft * outLeft + outRight * outRight) * 0.5f;
        if (dryPower > 1e-5f) // the slow powers follow only while the dry signal is present
        {
            slowDry += c.slowPower * (dryNow - slowDry);
            slowWet += c.slowPower * (wetNow - slowWet);
        }

        const float gain = outputGain * (matchGainStart + u * (matchGain - matchGainStart));
        outLeft *= gain;
        outRight *= gain;

        monoWeight = moveToward(monoWeight, monoTarget, c.monoStep);
        if (monoWeight > 0.0f)
        {
            const float mid = (outLeft + outRight) * 0.5f;
            outLeft += (mid - outLeft) * monoWeight;
            outRight += (mid - outRight) * monoWeight;
        }

        // Limiter: a slow envelope sets the level, an instant gain catches what still pokes out.
        const float p = std::max(std::abs(outLeft), std::abs(outRight));
        limitEnvelope += (p > limitEnvelope ? c.attack : c.release) * (p - limitEnvelope);
        float a = 1.0f;
        float b = 1.0f;
        if (limiting)
        {
            if (limitEnvelope > kLimitCeiling)
                a = kLimitCeiling / limitEnvelope;
            if (a * p > kLimitCeiling)
                b = kLimitCeiling / (a * p);
        }
        limitGain = std::min(b, limitGain + c.recovery * (1.0f - limitGain));
        minGain = std::min(minGain, a * limitGain);
        outLeft *= a * limitGain;
        outRight *= a * limitGain;

        left[j] = outLeft;
        right[j] = outRight;

        if (++ringCount >= ringStep.load(std::memory_order_relaxed))
        {
            ringCount = 0;
            const int frames = ringWrite.load(std::memory_order_relaxed);
            const int index = frames & (kRingSize - 1);
            rings[0][index].store((dl + dr) * 0.5f, std::memory_order_relaxed);
            rings[1][index].store(outLeft, std::memory_order_relaxed);
            rings[2][index].store(outRight, std::memory_order_relaxed);
            // Only the low bits index the rings, so the count may wrap.
            ringWrite.store(static_cast<int>(static_cast<unsigned>(frames) + 1u), std::memory_order_release);
        }
        blockPeaks[2] = std::max(blockPeaks[2], std::abs(outLeft));
        blockPeaks[3] = std::max(blockPeaks[3], std::abs(outRight));
    }

    // Output match for the next sub-block: the gain ramps inside each sub-block toward the value
    // computed at the end of the one before.
    matchGainStart = matchGain;
    float target = 1.0f;
    if (settings.outMatch)
        target = slowDry > 1e-8f && slowWet > 1e-10f ? std::clamp(std::sqrt(slowDry / slowWet), 0.25118864f, 3.981072f)
                                                     : matchGain; // silence: the gain holds
    matchGain += static_cast<float>(poleSeconds(0.4, sampleRate, n)) * (target - matchGain);
}

} // namespace pln
