#pragma once

#include "lauvrin/engine/DelayBuffer.h"

namespace mqe
{
// A two-tap delay-line pitch shifter: two taps half a window apart sweep through the delay at the
// speed the ratio asks for, each faded in and out by a half sine, so their sum stays continuous.
//
// Where the taps read and how loud each is does not hang on the signal, so a run of samples is
// planned ahead (`plan`, in loops the compiler vectorises) and then played: sample by sample with
// `next`, or, when no tap of the run reads a sample the run writes, as whole runs of reads
// (`tapSum`) and writes (`writeRun`), which a feedback loop around the shifter can vectorise.
class PitchShifter
{
public:
    static constexpr int kMaxRun = 32;

    void allocate(int length) { buffer.allocate(length); }
    void reset() noexcept;

    // How the taps move for a ratio and a window (in samples, kept within 16 .. buffer length − 4);
    // worked out once per block, so the per-sample step divides nothing.
    struct Motion
    {
        double window = 16.0;
        double step = 0.0; // phase change per sample
    };
    Motion motion(float ratio, float window) const noexcept;

    // Moves the window phase over the next n samples (at most kMaxRun) and notes each sample's taps.
    void plan(int n, const Motion& motion) noexcept;

    // Whether every tap of the planned run reads samples written before the run.
    bool readsOnlyOlderSamples() const noexcept { return olderOnly; }

    // Sample i of the planned run: writes the input and returns the two taps' sum.
    float next(int i, float input) noexcept
    {
        buffer[writePosition] = input;
        writePosition = buffer.next(writePosition);
        return tapSum(i);
    }

    // The two taps' sum at sample i of the planned run, as far as it is written.
    float tapSum(int i) const noexcept
    {
        const float a0 = buffer[index[0][i]], a1 = buffer[following[0][i]];
        const float b0 = buffer[index[1][i]], b1 = buffer[following[1][i]];
        return (a0 + (a1 - a0) * fraction[0][i]) * gains[0][i] + (b0 + (b1 - b0) * fraction[1][i]) * gains[1][i];
    }

    // Writes the planned run's n inputs at once.
    void writeRun(const float* input, int n) noexcept
    {
        for (int i = 0; i < n; ++i)
        {
            buffer[writePosition] = input[i];
            writePosition = buffer.next(writePosition);
        }
    }

    // The plan's work, built once per processor family (VectorBuilds.h); call `plan`.
    void planBody(int n, const Motion& motion) noexcept;

private:
    // One tap's reads over a run from its phases, as DelayBuffer::read makes them.
    void resolveTaps(const double* phases, int n, double w, int* below, int* above, float* toward) const noexcept;

    DelayBuffer buffer;
    int writePosition = 0;
    double phase = 0.0;
    // Per tap and sample of the planned run: the two neighbouring samples read, how far the read
    // lies toward the second, and the tap's window gain.
    int index[2][kMaxRun] {}, following[2][kMaxRun] {};
    float fraction[2][kMaxRun] {};
    float gains[2][kMaxRun] {};
    bool olderOnly = false;
};
} // namespace mqe
