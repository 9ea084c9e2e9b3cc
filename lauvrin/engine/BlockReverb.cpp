#include "lauvrin/engine/BlockReverb.h"

#include <algorithm>

namespace mqe
{
namespace
{
// The framework's guard against denormals, applied where it applies it.
inline float undenormalise(float x) noexcept
{
    x += 0.1f;
    x -= 0.1f;
    return x;
}
} // namespace

void BlockReverb::Line::setSize(int newSize)
{
    newSize = std::max(newSize, 1);
    if (newSize != size)
    {
        index = 0;
        buffer.assign(static_cast<std::size_t>(newSize), 0.0f);
        size = newSize;
    }
    std::fill(buffer.begin(), buffer.end(), 0.0f);
}

BlockReverb::BlockReverb()
{
    setParameters(Parameters());
    setSampleRate(44100.0);
}

void BlockReverb::setParameters(const Parameters& p) noexcept
{
    const float wet = p.wetLevel * 3.0f;
    dryGain.setTargetValue(p.dryLevel * 2.0f);
    wetGain1.setTargetValue(0.5f * wet * (1.0f + p.width));
    wetGain2.setTargetValue(0.5f * wet * (1.0f - p.width));
    const bool frozen = p.freezeMode >= 0.5f;
    gain = frozen ? 0.0f : 0.015f;
    damping.setTargetValue(frozen ? 0.0f : p.damping * 0.4f);
    feedback.setTargetValue(frozen ? 1.0f : p.roomSize * 0.28f + 0.7f);
}

void BlockReverb::setSampleRate(double sampleRate)
{
    static const short combTunings[kCombs] = { 1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617 }; // at 44100 Hz
    static const short allPassTunings[kAllPasses] = { 556, 441, 341, 225 };
    const int stereoSpread = 23;
    const int rate = static_cast<int>(sampleRate);
    for (int i = 0; i < kCombs; ++i)
    {
        comb[0][i].setSize((rate * combTunings[i]) / 44100);
        comb[1][i].setSize((rate * (combTunings[i] + stereoSpread)) / 44100);
        combLast[0][i] = combLast[1][i] = 0.0f;
    }
    longestRun = kMaxRun;
    for (int i = 0; i < kAllPasses; ++i)
    {
        allPass[0][i].setSize((rate * allPassTunings[i]) / 44100);
        allPass[1][i].setSize((rate * (allPassTunings[i] + stereoSpread)) / 44100);
        longestRun = std::min({ longestRun, allPass[0][i].size, allPass[1][i].size });
    }
    const double smoothTime = 0.01;
    for (auto* value : { &damping, &feedback, &dryGain, &wetGain1, &wetGain2 })
        value->reset(sampleRate, smoothTime);
}

void BlockReverb::reset() noexcept
{
    // As the framework's: the rings and the damping states are cleared, their positions kept.
    for (int c = 0; c < 2; ++c)
    {
        for (int i = 0; i < kCombs; ++i)
        {
            std::fill(comb[c][i].buffer.begin(), comb[c][i].buffer.end(), 0.0f);
            combLast[c][i] = 0.0f;
        }
        for (auto& line : allPass[c])
            std::fill(line.buffer.begin(), line.buffer.end(), 0.0f);
    }
}

void BlockReverb::processStereo(float* left, float* right, int numSamples) noexcept
{
    for (int start = 0; start < numSamples; start += longestRun)
        processRun(left + start, right + start, std::min(longestRun, numSamples - start));
}

// One side's eight combs over a stretch of a run in which no ring wraps. Kept out of the vectoriser:
// the eight chains are better served by the processor running them side by side than by vectors
// gathered from eight rings.
__attribute__((optimize("no-tree-vectorize"))) void BlockReverb::combSegment(float* const* rings, float* last,
                                                                          const float* left, const float* right,
                                                                          const float* damp, const float* loop,
                                                                          float* sums, int n) const noexcept
{
    float state[kCombs];
    std::copy(last, last + kCombs, state);
    for (int k = 0; k < n; ++k)
    {
        const float input = (left[k] + right[k]) * gain;
        const float keep = damp[k], pass = 1.0f - damp[k], fb = loop[k];
        float sum = 0.0f;
        for (int j = 0; j < kCombs; ++j)
        {
            const float output = rings[j][k];
            state[j] = undenormalise(output * pass + state[j] * keep);
            rings[j][k] = undenormalise(input + state[j] * fb);
            sum += output;
        }
        sums[k] = sum;
    }
    std::copy(state, state + kCombs, last);
}

void BlockReverb::processRun(float* left, float* right, int n) noexcept
{
    float damp[kMaxRun], loop[kMaxRun], dry[kMaxRun], wet1[kMaxRun], wet2[kMaxRun];
    for (int i = 0; i < n; ++i)
    {
        damp[i] = damping.getNextValue();
        loop[i] = feedback.getNextValue();
    }
    for (int i = 0; i < n; ++i)
    {
        dry[i] = dryGain.getNextValue();
        wet1[i] = wetGain1.getNextValue();
        wet2[i] = wetGain2.getNextValue();
    }

    // The combs, sample by sample: each one's damping state is a chain through the run, and the
    // sixteen chains run side by side. Each comb reads a sample before it overwrites it. The run is
    // cut where a ring wraps, so that within each stretch every comb steps straight on.
    float sums[2][kMaxRun];
    for (int c = 0; c < 2; ++c)
    {
        float* rings[kCombs];
        float last[kCombs];
        for (int j = 0; j < kCombs; ++j)
        {
            rings[j] = comb[c][j].buffer.data() + comb[c][j].index;
            last[j] = combLast[c][j];
        }
        for (int i = 0; i < n;)
        {
            int segment = n - i;
            for (int j = 0; j < kCombs; ++j)
                segment = std::min(segment, comb[c][j].size - comb[c][j].index);
            combSegment(rings, last, left + i, right + i, damp + i, loop + i, sums[c] + i, segment);
            i += segment;
            for (int j = 0; j < kCombs; ++j)
            {
                Line& line = comb[c][j];
                line.index = line.index + segment == line.size ? 0 : line.index + segment;
                rings[j] = line.buffer.data() + line.index;
            }
        }
        for (int j = 0; j < kCombs; ++j)
            combLast[c][j] = last[j];
    }

    // The all-passes in series, one whole run each: their delays are longer than a run, so within
    // it every read is of a sample written before it.
    for (int c = 0; c < 2; ++c)
        for (Line& line : allPass[c])
        {
            float* const signal = sums[c];
            for (int i = 0; i < n;)
            {
                const int length = std::min(n - i, line.size - line.index);
                float* const ring = line.buffer.data() + line.index;
                for (int k = 0; k < length; ++k)
                {
                    const float buffered = ring[k];
                    const float input = signal[i + k];
                    ring[k] = undenormalise(input + buffered * 0.5f);
                    signal[i + k] = buffered - input;
                }
                i += length;
                line.index = line.index + length == line.size ? 0 : line.index + length;
            }
        }

    for (int i = 0; i < n; ++i)
    {
        const float outL = sums[0][i], outR = sums[1][i];
        left[i] = outL * wet1[i] + outR * wet2[i] + left[i] * dry[i];
        right[i] = outR * wet1[i] + outL * wet2[i] + right[i] * dry[i];
    }
}
} // namespace mqe
