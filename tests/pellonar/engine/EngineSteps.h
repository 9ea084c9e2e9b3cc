#pragma once

#include "pellonar/engine/Engine.h"
#include "pellonar/engine/HostTime.h"

#include <algorithm>
#include <memory>
#include <random>
#include <vector>

// Helpers for driving the engine one sub-block at a time in tests.
namespace plntest
{

// A prepared engine on the heap (it is too large for the stack).
inline std::unique_ptr<pln::Engine> preparedEngine(double sampleRate = 48000.0, const pln::Settings& settings = {},
                                                   int maximumBlockSize = 512)
{
    auto engine = std::make_unique<pln::Engine>();
    engine->prepare(sampleRate, maximumBlockSize, settings);
    return engine;
}

// A transport at a tempo, rolling from a position or stopped there.
inline pln::HostTime transport(double bpm, double ppq, bool playing, int numerator = 4, int denominator = 4)
{
    pln::HostTime time;
    time.tempoKnown = true;
    time.bpm = bpm;
    time.signatureKnown = true;
    time.numerator = numerator;
    time.denominator = denominator;
    time.ppqKnown = true;
    time.ppq = ppq;
    time.playing = playing;
    return time;
}

// Runs `count` sub-blocks of n samples of silence, each as a host block of its own; a rolling
// transport moves on by the sub-block's duration.
inline void runSubBlocks(pln::Engine& engine, pln::HostTime& time, int count, int n = 32)
{
    static const float silence[pln::Engine::kSubBlock] = {};
    for (int i = 0; i < count; ++i)
    {
        engine.host = time;
        engine.moveMorphAndBlend(n, 0);
        engine.renderRacks(silence, silence, silence, silence, n, 0);
        if (time.rolling())
            time.ppq += n / engine.sampleRate * time.tempo() / 60.0;
    }
}

// A buffer of one or two channels that the engine processes in host blocks.
struct Buffer
{
    std::vector<float> left;
    std::vector<float> right; // empty for a one-channel buffer

    int size() const { return static_cast<int>(left.size()); }
    int channels() const { return right.empty() ? 1 : 2; }
};

// Host blocks of random sizes 1..maxSize (repeatable per seed), or all of one size.
struct BlockSizes
{
    int maxSize = 512;
    bool random = true;
    unsigned seed = 1;
};

// Runs the whole buffer through processBlock in host blocks; the transport rolls on between
// blocks. Bus widths default to those of the buffer.
inline void process(pln::Engine& engine, Buffer& buffer, const pln::Settings& settings, pln::HostTime time = {},
                    BlockSizes sizes = {}, int inputChannels = -1, int outputChannels = -1)
{
    const int channels = buffer.channels();
    inputChannels = inputChannels < 0 ? channels : inputChannels;
    outputChannels = outputChannels < 0 ? channels : outputChannels;
    std::mt19937 rng(sizes.seed);
    std::uniform_int_distribution<int> size(1, sizes.maxSize);
    for (int pos = 0; pos < buffer.size();)
    {
        const int n = std::min(sizes.random ? size(rng) : sizes.maxSize, buffer.size() - pos);
        float* pointers[2] = {buffer.left.data() + pos, channels == 2 ? buffer.right.data() + pos : nullptr};
        engine.processBlock(pointers, channels, n, inputChannels, outputChannels, settings, time);
        if (time.rolling())
            time.ppq += n / engine.sampleRate * time.tempo() / 60.0;
        pos += n;
    }
}

// Settings under which the engine adds nothing: no limiter, no match, 0 dB gains.
inline pln::Settings plainOutput(pln::Settings settings = {})
{
    settings.outLimit = false;
    settings.outMatch = false;
    settings.input = 0.0f;
    settings.output = 0.0f;
    return settings;
}

inline float smoothstep(float x)
{
    return x * x * (3.0f - 2.0f * x);
}

} // namespace plntest
