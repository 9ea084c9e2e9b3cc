#pragma once

namespace pln
{

// Module indices, the same numbering everywhere in the engine.
inline constexpr int kTape = 0;
inline constexpr int kSquash = 1;
inline constexpr int kPhase = 2;
inline constexpr int kFilter = 3;
inline constexpr int kEcho = 4;
inline constexpr int kSpace = 5;
inline constexpr int kPan = 6;
inline constexpr int kRotor = 7;
inline constexpr int kModuleCount = 8;

// The head every module record starts with; the engine reaches it through Rack::heads.
struct ModuleHead
{
    double sampleRate = 48000.0; // set by prepare
    float level = 0.0f;          // on-level 0..1, ramped by the engine, never written by the rack
    bool asleep = true;          // switched off with its running state cleared
    float display = 0.0f;        // one value published for the editor after each run

    // Puts the module to sleep; true only on the call that does so, when the module clears its
    // running state (once per sleep, not on every off call).
    bool fallAsleep()
    {
        const bool wasAwake = !asleep;
        asleep = true;
        return wasAwake;
    }
};

// The common off test: a module is off when neither end of its level ramp is above 0
// (a NaN level counts as off).
constexpr bool levelsOff(float levelStart, float levelEnd)
{
    return !(levelStart > 0.0f) && !(levelEnd > 0.0f);
}

// On-level at sample n of a sub-block of `count` samples: levelStart at n = 0, levelEnd just
// after the last sample.
constexpr float levelAt(float levelStart, float levelEnd, int n, int count)
{
    return levelStart + (levelEnd - levelStart) * static_cast<float>(n) / static_cast<float>(count);
}

// The crossfade every inserted module ends each sample with.
constexpr float crossfade(float dry, float wet, float weight)
{
    return dry + (wet - dry) * weight;
}

} // namespace pln
