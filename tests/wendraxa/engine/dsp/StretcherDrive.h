#pragma once

#include "wendraxa/engine/dsp/Stretcher.h"

#include <cmath>
#include <cstdint>
#include <vector>

namespace wnd::dsp::test
{

constexpr uint32_t stretchSeed = 6167383;

// A stretcher set up as the answer engine sets up its own: a 120 ms window and a 30 ms hop.
inline void configureForRate(Stretcher& s, double sampleRate)
{
    const auto rate = static_cast<float>(sampleRate);
    s.configure(2, static_cast<int>(0.12f * rate), static_cast<int>(0.03f * rate));
}

struct Stereo
{
    std::vector<float> left, right;
    int size() const { return static_cast<int>(left.size()); }
};

// Feeds a stretcher the way the worker does: seekLength(rate) frames to prime, then before each
// chunk as many frames as bring the total to seek + llround(rate * frames out). Input beyond the
// signal's end is silence. Returns `outputFrames` frames (a whole number of chunks, rounded up).
inline Stereo stretch(Stretcher& s, const Stereo& in, float rate, float semitones, int outputFrames,
                      std::vector<int64_t>* consumedAfterChunk = nullptr)
{
    s.reseed(stretchSeed);
    s.setTransposeSemitones(semitones);
    const int seek = s.seekLength(rate);

    auto frame = [&](int64_t k, int c) {
        const auto& v = c == 0 ? in.left : in.right;
        return k >= 0 && k < static_cast<int64_t>(v.size()) ? v[static_cast<size_t>(k)] : 0.0f;
    };
    std::vector<float> l, r;
    auto fill = [&](int64_t offset, int n) {
        l.resize(static_cast<size_t>(std::max(n, 1)));
        r.resize(static_cast<size_t>(std::max(n, 1)));
        for (int k = 0; k < n; ++k)
        {
            l[static_cast<size_t>(k)] = frame(offset + k, 0);
            r[static_cast<size_t>(k)] = frame(offset + k, 1);
        }
    };

    fill(0, seek);
    const float* primeInput[2] = { l.data(), r.data() };
    s.outputSeek(primeInput, seek);
    int64_t used = seek, made = 0;

    Stereo out;
    float chunkL[Stretcher::chunk], chunkR[Stretcher::chunk];
    while (made < outputFrames)
    {
        const int64_t n = std::llround(static_cast<double>(rate) * static_cast<double>(made + Stretcher::chunk)) + seek - used;
        fill(used, static_cast<int>(n));
        const float* input[2] = { l.data(), r.data() };
        float* output[2] = { chunkL, chunkR };
        s.process(input, static_cast<int>(n), output);
        used += n;
        made += Stretcher::chunk;
        if (consumedAfterChunk != nullptr)
            consumedAfterChunk->push_back(used);
        out.left.insert(out.left.end(), chunkL, chunkL + Stretcher::chunk);
        out.right.insert(out.right.end(), chunkR, chunkR + Stretcher::chunk);
    }
    return out;
}

} // namespace wnd::dsp::test
