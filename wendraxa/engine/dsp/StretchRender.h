#pragma once

#include "wendraxa/engine/dsp/Plan.h"
#include "wendraxa/engine/dsp/Stretcher.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace wnd::dsp
{

// The render state of one stretched segment, shared by a worker's job and a voice's own lane:
// a stretcher primed on the segment and fed in chunks, reading the segment's frames through a
// reader the owner supplies (a job reads the memory ring unchecked, a lane reads what the
// memory holds at its time now).
//
// A reader is called as reader(position, left, right) for each memory position to fill.
struct StretchRender
{
    static constexpr uint32_t seed = 6167383;
    static constexpr float largestRate = 2.0f; // the fastest rate an answer plays

    Stretcher stretcher { seed };
    std::vector<float> inputL, inputR;
    Segment segment;
    int64_t seekLength = 0;
    int64_t inputUsed = 0;
    int64_t outputMade = 0;

    // A rate that is not a positive finite number plays at 1, a shift that is not finite is none:
    // the segment still sounds rather than feeding the stretcher nonsense.
    static float rateOf(const Segment& s) noexcept { return std::isfinite(s.rate) && s.rate > 0.0f ? s.rate : 1.0f; }
    static float semitonesOf(const Segment& s) noexcept { return std::isfinite(s.semitones) ? s.semitones : 0.0f; }

    // Two channels, a 120 ms window and a 30 ms hop; the scratch holds the seek at the largest
    // rate or one chunk's input at it. Allocates.
    void configure(double sampleRate)
    {
        const auto rate = static_cast<float>(sampleRate > 0.0 ? sampleRate : 48000.0);
        stretcher.configure(2, static_cast<int>(0.12f * rate), static_cast<int>(0.03f * rate));
        const auto frames = static_cast<size_t>(std::max(stretcher.seekLength(largestRate), 516) + 516);
        inputL.assign(frames, 0.0f);
        inputR.assign(frames, 0.0f);
    }

    int64_t scratchFrames() const noexcept { return static_cast<int64_t>(inputL.size()); }

    template <typename Reader>
    void prime(const Segment& s, Reader&& reader) noexcept
    {
        segment = s;
        outputMade = 0;
        stretcher.reseed(seed);
        stretcher.setTransposeSemitones(semitonesOf(segment));
        seekLength = std::min<int64_t>(stretcher.seekLength(rateOf(segment)), scratchFrames());
        if (seekLength > 0)
        {
            fill(0, seekLength, reader);
            const float* input[2] = { inputL.data(), inputR.data() };
            stretcher.outputSeek(input, static_cast<int>(seekLength));
        }
        else
        {
            stretcher.outputSeek(nullptr, 0);
        }
        inputUsed = seekLength;
    }

    // One chunk of Stretcher::chunk frames into left and right. After the seek the stretcher has
    // taken llround(rate x frames out) input frames, so output stays aligned with the input.
    template <typename Reader>
    void renderChunk(Reader&& reader, float* left, float* right) noexcept
    {
        const double rate = rateOf(segment);
        const double wanted = static_cast<double>(std::llround(rate * static_cast<double>(outputMade + Stretcher::chunk)))
                              + static_cast<double>(seekLength - inputUsed);
        const int64_t n = static_cast<int64_t>(std::clamp(wanted, 0.0, static_cast<double>(scratchFrames())));
        fill(inputUsed, n, reader);
        const float* input[2] = { inputL.data(), inputR.data() };
        float* output[2] = { left, right };
        stretcher.process(input, static_cast<int>(n), output);
        inputUsed += n;
        outputMade += Stretcher::chunk;
    }

private:
    // Input frame k at offset u: memory position end - 1 - u - k for a reversed segment, else
    // start + u + k.
    template <typename Reader>
    void fill(int64_t offset, int64_t count, Reader& reader) noexcept
    {
        for (int64_t k = 0; k < count; ++k)
        {
            const int64_t position = segment.reversed ? segment.end - 1 - offset - k : segment.start + offset + k;
            reader(position, inputL[static_cast<size_t>(k)], inputR[static_cast<size_t>(k)]);
        }
    }
};

} // namespace wnd::dsp
