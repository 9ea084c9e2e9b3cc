#pragma once

#include "wendraxa/engine/dsp/Memory.h"
#include "wendraxa/engine/dsp/PhraseDetector.h"

#include <cmath>
#include <cstdint>
#include <vector>

namespace wnd::test
{

// A memory and a detector fed together, as the block function feeds them.
struct ListeningRig
{
    explicit ListeningRig(double rate = 48000.0, double memorySeconds = 30.0)
    {
        memory.prepare(rate, memorySeconds);
        detector.prepare(rate);
    }

    void feed(float left, float right)
    {
        const int64_t p = memory.writePosition.load();
        memory.write(left, right);
        detector.step(left, right, p);
    }

    void feed(const std::vector<float>& signal)
    {
        for (float x : signal)
            feed(x, x);
    }

    void silence(int64_t frames)
    {
        for (int64_t i = 0; i < frames; ++i)
            feed(0.0f, 0.0f);
    }

    int64_t position() const { return memory.writePosition.load(); }

    wnd::dsp::Memory memory;
    wnd::dsp::PhraseDetector detector;
};

// A sine burst with a sharp start, its amplitude held for the whole length.
inline std::vector<float> toneBurst(int frames, double hz, double rate, float amplitude)
{
    std::vector<float> out(static_cast<size_t>(frames));
    for (int i = 0; i < frames; ++i)
        out[static_cast<size_t>(i)] = amplitude * static_cast<float>(std::sin(2.0 * M_PI * hz * i / rate + 0.5));
    return out;
}

// A phrase of `notes` short plucks `spacing` frames apart: one onset per pluck.
inline void playPlucks(ListeningRig& rig, int notes, int spacing, double rate = 48000.0)
{
    for (int n = 0; n < notes; ++n)
    {
        auto pluck = toneBurst(spacing, 330.0 + 20.0 * (n % 5), rate, 0.6f);
        for (int i = 0; i < spacing; ++i)
            pluck[static_cast<size_t>(i)] *= static_cast<float>(std::exp(-static_cast<double>(i) / (0.02 * rate)));
        rig.feed(pluck);
    }
}

} // namespace wnd::test
