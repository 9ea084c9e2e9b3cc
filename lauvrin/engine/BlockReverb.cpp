// The combs' loop is built once per processor family (see VectorBuilds.h): the file is compiled
// again for each; the code inside the guard only once.
#undef HWY_TARGET_INCLUDE
// foreach_target.h includes this path once more per target, so it has to follow the file if that
// moves or is renamed.
#define HWY_TARGET_INCLUDE "lauvrin/engine/BlockReverb.cpp"
#include <hwy/foreach_target.h> // IWYU pragma: keep
#include <hwy/highway.h>

#include "lauvrin/engine/BlockReverb.h"

#include <algorithm>

#ifndef LAUVRIN_BLOCK_REVERB_ONCE
#define LAUVRIN_BLOCK_REVERB_ONCE

namespace mqe
{
// The sixteen combs over n samples: their outputs summed per side into sumsL and sumsR.
void runCombs(BlockReverb::CombBank& bank, const float* input, const float* damp, const float* loop, int n,
              float* sumsL, float* sumsR) noexcept;

namespace
{
// The framework's guard against denormals, applied where it applies it.
inline float undenormalise(float x) noexcept
{
    // A tiny value such as 1e-20 vanishes in the sum with 0.1 and comes back as 0, so decaying
    // tails do not linger as slow denormals. Folding the two steps into one would remove the
    // effect.
    x += 0.1f;
    x -= 0.1f;
    return x;
}
} // namespace

// Ends with a silent line either way, but an unchanged size keeps the write position. At least one
// sample is kept, so the wrap in processRun has a ring to work on.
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
    // Comes before setSampleRate, whose reset of the smoothed values jumps to their targets: a new
    // reverb starts at its settings instead of gliding there.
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

// Rebuilds the delay memory, which may allocate, and silences it. Lengths scale with the rate: at
// 48000 Hz the first comb has 1214 samples on the left and, with the spread, 1239 on the right.
void BlockReverb::setSampleRate(double sampleRate)
{
    static const short combTunings[kCombs] = { 1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617 }; // at 44100 Hz
    static const short allPassTunings[kAllPasses] = { 556, 441, 341, 225 };
    const int stereoSpread = 23;
    const int rate = static_cast<int>(sampleRate);
    int lengths[kLanes];
    combs.length = 1;
    for (int i = 0; i < kCombs; ++i)
    {
        lengths[i] = std::max((rate * combTunings[i]) / 44100, 1);
        lengths[kCombs + i] = std::max((rate * (combTunings[i] + stereoSpread)) / 44100, 1);
        combs.length = std::max({ combs.length, lengths[i], lengths[kCombs + i] });
    }
    // One ring holds all combs: a row per sample, a column per comb, left side first. It is as
    // long as the longest comb, so they share one write row.
    combs.rows.assign(static_cast<std::size_t>(combs.length) * kLanes, 0.0f);
    combs.row = 0;
    for (int j = 0; j < kLanes; ++j)
    {
        // The head start sets the delay. With 1640 rows a comb of 1116 starts reading at row 524
        // and reaches row 0, written first, 1116 samples later. The longest comb starts at row 0
        // itself.
        combs.readRow[j] = (combs.length - lengths[j]) % combs.length;
        combs.last[j] = 0.0f;
    }
    longestRun = kMaxRun;
    for (int i = 0; i < kAllPasses; ++i)
    {
        allPass[0][i].setSize((rate * allPassTunings[i]) / 44100);
        allPass[1][i].setSize((rate * (allPassTunings[i] + stereoSpread)) / 44100);
        // A run may not exceed the shortest all-pass, which at low rates can be below kMaxRun: at
        // 8000 Hz the 225-sample line shrinks to 40.
        longestRun = std::min({ longestRun, allPass[0][i].size, allPass[1][i].size });
    }
    const double smoothTime = 0.01;
    // Sets a 10 ms glide for later changes and ends any glide in progress at its target.
    for (auto* value : { &damping, &feedback, &dryGain, &wetGain1, &wetGain2 })
        value->reset(sampleRate, smoothTime);
}

// The smoothed gains are left alone, so a glide under way continues.
void BlockReverb::reset() noexcept
{
    // As the framework's: the rings and the damping states are cleared, their positions kept.
    std::fill(combs.rows.begin(), combs.rows.end(), 0.0f);
    std::fill(std::begin(combs.last), std::end(combs.last), 0.0f);
    for (auto& side : allPass)
        for (auto& line : side)
            std::fill(line.buffer.begin(), line.buffer.end(), 0.0f);
}

// Works in place. Rings, damping states and glides carry over between runs, so the tail continues
// across the cuts.
void BlockReverb::processStereo(float* left, float* right, int numSamples) noexcept
{
    for (int start = 0; start < numSamples; start += longestRun)
        processRun(left + start, right + start, std::min(longestRun, numSamples - start));
}

void BlockReverb::processRun(float* left, float* right, int n) noexcept
{
    // Each glide is advanced once per sample into an array, because all combs need the same value
    // for a sample and the combs are worked through in groups.
    float damp[kMaxRun], loop[kMaxRun], dry[kMaxRun], wet1[kMaxRun], wet2[kMaxRun];
    // A value that is not gliding gives its target on every sample.
    const auto glide = [n](juce::SmoothedValue<float>& value, float* out) {
        if (value.isSmoothing())
            for (int i = 0; i < n; ++i)
                out[i] = value.getNextValue();
        else
            std::fill(out, out + n, value.getTargetValue());
    };
    glide(damping, damp);
    glide(feedback, loop);
    glide(dryGain, dry);
    glide(wetGain1, wet1);
    glide(wetGain2, wet2);

    float input[kMaxRun];
    // Both sides are fed the same mono sum; the stereo image comes from the different delay
    // lengths and the wet gains.
    for (int i = 0; i < n; ++i)
        input[i] = (left[i] + right[i]) * gain;
    float sums[2][kMaxRun];
    runCombs(combs, input, damp, loop, n, sums[0], sums[1]);

    // The all-passes in series, one whole run each: their delays are longer than a run, so within
    // it every read is of a sample written before it.
    for (int c = 0; c < 2; ++c)
        for (Line& line : allPass[c])
        {
            float* const signal = sums[c];
            for (int i = 0; i < n;)
            {
                // Stops at the ring's end so the inner loop needs no wrap test: with size 225,
                // index 200 and 64 samples, the pieces are 25 and 39.
                const int length = std::min(n - i, line.size - line.index);
                float* const ring = line.buffer.data() + line.index;
                for (int k = 0; k < length; ++k)
                {
                    const float buffered = ring[k];
                    // Copied first, since the output overwrites the same sample while the ring
                    // needs the input.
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

#endif // LAUVRIN_BLOCK_REVERB_ONCE

HWY_BEFORE_NAMESPACE();
namespace mqe::HWY_NAMESPACE
{
namespace hn = hwy::HWY_NAMESPACE;

// Works through the columns one vector at a time, each for the whole run: with four floats per
// vector, `first` takes 0, 4, 8 and 12. Every group begins at the same bank.row, so that is moved
// on only after the last one.
void combBank(BlockReverb::CombBank& bank, const float* input, const float* damp, const float* loop, int n,
              float* sumsL, float* sumsR)
{
    constexpr int kLanes = BlockReverb::kLanes;
    const hn::CappedTag<float, kLanes> d;
    const hn::RebindToSigned<decltype(d)> di;
    const int width = static_cast<int>(hn::Lanes(d));
    const auto undenormalise = [&](auto x) { return hn::Sub(hn::Add(x, hn::Set(d, 0.1f)), hn::Set(d, 0.1f)); };
    float* const rows = bank.rows.data();
    HWY_ALIGN float heard[BlockReverb::kMaxRun][kLanes];
    for (int first = 0; first < kLanes; first += width)
    {
        // Each comb's damping chain runs through the run; the combs of a vector side by side.
        auto last = hn::LoadU(d, bank.last + first);
        auto readRow = hn::LoadU(di, bank.readRow + first);
        const auto columns = hn::Iota(di, first);
        const auto lastRow = hn::Set(di, bank.length - 1);
        int row = bank.row;
        for (int i = 0; i < n; ++i)
        {
            // Must stay ahead of the store below: the longest comb reads the very row that is
            // about to be overwritten.
            const auto output = hn::GatherIndex(d, rows, hn::Add(hn::Mul(readRow, hn::Set(di, kLanes)), columns));
            // A one-pole low-pass: at damp 0.2 an output of 1 after silence gives 0.8, and a
            // following 0 gives 0.16.
            last = undenormalise(hn::Add(hn::Mul(output, hn::Set(d, 1.0f - damp[i])), hn::Mul(last, hn::Set(d, damp[i]))));
            hn::StoreU(undenormalise(hn::Add(hn::Set(d, input[i]), hn::Mul(last, hn::Set(d, loop[i])))), d,
                       rows + static_cast<std::size_t>(row) * kLanes + first);
            hn::Store(output, d, heard[i] + first);
            // Each lane wraps on its own, as the combs reach the last row at different samples.
            readRow = hn::IfThenElse(hn::Eq(readRow, lastRow), hn::Zero(di), hn::Add(readRow, hn::Set(di, 1)));
            row = row + 1 == bank.length ? 0 : row + 1;
        }
        hn::StoreU(last, d, bank.last + first);
        hn::StoreU(readRow, di, bank.readRow + first);
    }
    // With 1640 rows, row 1630 plus a run of 32 continues at row 22.
    bank.row = (bank.row + n) % bank.length;
    // Each side's eight combs summed in the framework's order.
    for (int i = 0; i < n; ++i)
    {
        // Added one by one, since the rounding of a float sum depends on its order; the order here
        // is the same for every vector width.
        float left = 0.0f, right = 0.0f;
        for (int j = 0; j < BlockReverb::kCombs; ++j)
        {
            left += heard[i][j];
            right += heard[i][BlockReverb::kCombs + j];
        }
        sumsL[i] = left;
        sumsR[i] = right;
    }
}
} // namespace mqe::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace mqe
{
// Builds the table of the per-target versions, from which the dispatch in runCombs picks one the
// running processor supports. It has to come once, after the targets are compiled.
HWY_EXPORT(combBank);

void runCombs(BlockReverb::CombBank& bank, const float* input, const float* damp, const float* loop, int n,
              float* sumsL, float* sumsR) noexcept
{
    HWY_DYNAMIC_DISPATCH(combBank)(bank, input, damp, loop, n, sumsL, sumsR);
}
} // namespace mqe
#endif
