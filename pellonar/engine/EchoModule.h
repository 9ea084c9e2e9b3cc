#pragma once

#include "ModuleHead.h"
#include "SignalHelpers.h"

#include <array>

namespace pln
{

struct Settings;
struct Moment;

// Module 4: a tempo-synced tape echo with two lines, three stereo modes ("Ping-Pong", "Autopan",
// "Mono"), a darkening, saturating feedback path and a wow and flutter of the delay time. It works
// as a send: the on-level scales what enters the lines and the repeats are added to the signal, so
// they ring on after it is switched off; it sleeps once its lines have stayed silent for longer
// than the delay plus 0.1 s.
struct EchoState : ModuleHead
{
    static constexpr double kLineSeconds = 4.1;   // the longest time (4 s) plus kick and wobble room
    static constexpr int kQuietCap = 1 << 30;     // "silent for ever"
    static constexpr float kSilence = 0.000001f;  // what counts as nothing written

    struct Channel
    {
        DelayLine line;
        float lowPass = 0.0f;            // feedback tone, one-pole low-pass state
        float highPass = 0.0f;           // one-pole low-pass state whose difference removes the lows
        float highPassCoefficient = 0.0f; // 120 Hz, set in prepare
        double saturatorInput = 0.0;      // the anti-aliased saturator's previous input
        double saturatorIntegral = 0.0;   // ... and its tanh integral
    };

    std::array<Channel, 2> channels; // left, right
    float lowPassCoefficient = 0.0f; // set per call, both channels
    float toneKaputt = -1.0f;        // the kaputt amount lowPassCoefficient was computed for
    int glideCount = -1;             // the call length glideCoefficient was computed for
    double glideCoefficient = 0.0;   // the delay glide of one call

    double delay = -1.0;  // current delay in samples; negative = not set
    float wobble = 0.0f;  // delay modulation of the previous call, samples
    float energy = 0.0f;  // smoothed mean square of the lines' output
    float energyCoefficient = 0.0f;
    float pingPong = 1.0f, autopan = 0.0f, mono = 0.0f; // stereo-mode weights
    int quiet = kQuietCap; // samples for which nothing above kSilence was written

    void prepare(double sampleRate);
    void reset();
    void run(const Settings& settings, float* left, float* right, int count, const Moment& moment,
             float levelStart, float levelEnd);

    // What a call's sample loop needs from the per-call work.
    struct Call;
    // The call's sample loop, built once per processor family (see lanes/Targets.h): `Build` names
    // the build; run() calls the one the processor runs. Returns the call's peak written magnitude.
    template <class Build>
    float processIn(float* left, float* right, const Call& call);

private:
    void clearRunningState();
    // The delay wobble in samples, given sin(2 pi 0.7 s), sin(2 pi 1.13 s + 2.1), sin(2 pi 8.3 s).
    float wobbleSamples(const Moment& moment, float kaputt, const double* sines) const;
};

} // namespace pln
