#pragma once

#include "ModuleHead.h"

#include <cstdint>

namespace pln
{

struct Settings;
struct Moment;

// The performance disturbances: the shake button (a knock on the rack that heats it up, flips
// modules and swaps chain neighbours), accidents (the same knocks by themselves, scaled by kaputt)
// and the wobble of the continuous values after a shake. Every random decision is hash01 of the
// instance seed, a fixed key and a song or seconds index, so a passage replays identically.
struct Shakes
{
    // Keys of the random draws; each decision has its own.
    static constexpr std::uint32_t kShakeKeyBase = 0x4B1C0000u;

    // What happened in the present sub-block.
    bool pressed = false;  // the shake button went down
    bool repeated = false; // a held shake repeated
    bool starts = false;   // a press, a repeat or a new accident
    float envelope = 0.0f; // E: the envelope of the running accident (0 none)
    int eventIndex = 0;    // key of the latest disturbance

    float kickSmooth = 0.0f;
    float kickLevel = 0.0f;
    bool kickHeld = false;
    float heat = 0.0f;
    double holdTime = 0.0;
    double nextRepeat = 0.0;
    float sinceKick = 1e9f;
    float kickAmount = 1.0f;
    float kickPeak = 0.0f;
    int kickKey = 0;
    int kickModule = -1;
    bool kickWasAccident = false;
    float kickShare[kModuleCount] = {};
    float kickShareTarget[kModuleCount] = {};
    int tapeKickKind = 0;
    double clock = 0.0; // seconds since reset
    double flipUntil[kModuleCount] = {};
    double swapUntil = 0.0;
    int swapIndex = -1;
    bool flipping[kModuleCount] = {};
    std::int64_t lastAccident = -1;
    float crazy = 0.0f;
    float crazyShown = 0.0f;
    bool crazyRising = false;
    float wobble[13] = {};
    int wobbleKey = 0;

    // Engine reset: everything at rest; `kickSwitch` is the present shake button, so a button
    // held through a reset does not count as a new press.
    void reset(bool kickSwitch);

    // Start of every sub-block of t seconds: the clock runs, heat decays.
    void advanceClock(double t);

    // The shake button for one sub-block (only while `kickSwitch` is on); `ppq` is the moment's
    // song position, `tempo` in bpm.
    void shake(bool kickSwitch, double ppq, double tempo, double t, std::uint32_t seed);

    // Ends an accident swap when its time is over.
    void expireSwap();

    // Accident candidates on the seconds clock; `accidents` is the choice 0..2 and `kaputt` 0..1.
    void accidents(int accidents, float kaputt, double seconds, std::uint32_t seed);

    // Kick level follows the latest peak (4 ms) while the peak decays (0.8 s).
    void updateKickLevel(int n, double sampleRate);

    // Writes the disturbance fields of the moment.
    void fillMoment(Moment& moment) const;

    // Moves the 13 continuous values of `values` (a copy of the heard settings) by the wobble.
    void applyWobble(Settings& values, double seconds, double t, int n, double sampleRate, std::uint32_t seed);

    // Module on-level targets and their largest step per sub-block, with flips and solo, and the
    // kick shares' smoothing.
    void moduleTargets(int solo, const float (&onWeights)[kModuleCount], double t, int n, double sampleRate,
                       float (&targets)[kModuleCount], float (&rates)[kModuleCount]);

    // After the racks: a flip ends once its time is over and the heard level has arrived.
    void clearDueFlips(const float (&heardLevels)[kModuleCount], const float (&targets)[kModuleCount]);

    // Module m is switched the other way by a flip right now.
    bool flipped(int m) const { return clock < flipUntil[m]; }

private:
    // Factors of a sub-block that depend only on its length (t seconds, n samples), the rate and
    // the heat: a library exp each, worked out again only when what they depend on changed.
    struct StepFactors
    {
        double heatT = -1.0;
        float heatDecay = 1.0f; // exp(-t / 5)
        int kickN = -1;
        double kickRate = 0.0;
        float kickSmoothStep = 0.0f, kickPeakDecay = 1.0f; // 4 ms per sub-block; exp(-n / 0.8 s)
        double riseT = -1.0;
        float crazyRise = 0.0f; // 1 - exp(-t / 0.12)
        double fallT = -1.0;
        float fallHeat = -1.0f;
        float crazyFall = 1.0f; // exp(-t / ((1 + 1.5 heat) 1.6))
        int wobbleN = -1;
        double wobbleRate = 0.0;
        float wobbleStep = 0.0f; // 60 ms per sub-block
        int shareN = -1;
        double shareRate = 0.0;
        float shareStep = 0.0f; // 30 ms per sub-block
    };
    StepFactors steps;

    void drawBlow(std::uint32_t seed, std::int64_t index, std::uint32_t kindKey, std::uint32_t shareKey);
    void flip(std::uint32_t seed, std::int64_t index, std::uint32_t moduleKey, std::uint32_t timeKey);
};

} // namespace pln
