#pragma once

#include "pellonar/engine/Engine.h"
#include "pellonar/engine/HostTime.h"

#include <memory>

// Helpers for driving the engine one sub-block at a time in tests.
namespace plntest
{

// A prepared engine on the heap (it is too large for the stack).
inline std::unique_ptr<pln::Engine> preparedEngine(double sampleRate = 48000.0, const pln::Settings& settings = {})
{
    auto engine = std::make_unique<pln::Engine>();
    engine->prepare(sampleRate, 512, settings);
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
        engine.renderSubBlock(silence, silence, silence, silence, n, 0);
        if (time.rolling())
            time.ppq += n / engine.sampleRate * time.tempo() / 60.0;
    }
}

inline float smoothstep(float x)
{
    return x * x * (3.0f - 2.0f * x);
}

} // namespace plntest
