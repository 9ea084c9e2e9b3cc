/*
 * Renders one stereo input through the echo module and through a plain sample-by-sample echo, and
 * expects the largest difference to stay below 2e-6. The plain echo turns the settings and the
 * song position into targets once per call. It then loops over the samples: read both delay lines,
 * mix input and feedback, filter, saturate, write, and add the echo to the dry signal. Its
 * filters, lines, glides and quiet counter carry over between calls, so it must be prepared first
 * and then given its blocks in song order.
 */
#include "ReferenceRendering.h"

#include "pellonar/engine/CatmullRom.h"
#include "pellonar/engine/EchoModule.h"
#include "SyncedLengths.h"
#include "pellonar/engine/ModuleHead.h"
#include "pellonar/engine/Moment.h"
#include "pellonar/engine/Settings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <numbers>

// The echo module as first written, sample by sample: std::floor on each line read, a sine-cosine
// pair per sample for the autopan and the reference saturator. The optimised module must
// reproduce it to float rounding.
namespace pln::echo_reference
{
using AdaaTanh = pln::reference::AdaaTanh;

struct ReferenceEcho : ModuleHead
{
    // The target time is capped at 4.05 s in run, which leaves 0.05 s, or 2400 samples at 48 kHz,
    // for the wobble and the cubic's older taps.
    static constexpr double kLineSeconds = 4.1;   // the longest time (4 s) plus kick and wobble room
    // Capping the counter here keeps quiet + count from overflowing an int for block sizes below
    // 2^30. Starting at the cap also lets a freshly cleared echo sleep at the first call with its
    // level off.
    static constexpr int kQuietCap = 1 << 30;     // "silent for ever"
    static constexpr float kSilence = 0.000001f;  // what counts as nothing written

    struct Channel
    {
        DelayLine line;
        float lowPass = 0.0f;            // feedback tone, one-pole low-pass state
        float highPass = 0.0f;           // one-pole low-pass state whose difference removes the lows
        float highPassCoefficient = 0.0f; // 120 Hz, set in prepare
        AdaaTanh saturator;
    };

    std::array<Channel, 2> channels; // left, right
    float lowPassCoefficient = 0.0f; // set per call, both channels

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

    void clearRunningState();
    float wobbleSamples(const Moment& moment, float kaputt) const;
};

namespace
{
constexpr std::uint32_t kKickKey = 0xEC;
constexpr std::uint32_t kWowKey = 0xED;
constexpr std::uint32_t kFlutterKey = 0xEE;
constexpr double kTwoPi = 2.0 * std::numbers::pi;
constexpr double kDelayGlideSeconds = 0.25;
constexpr double kModeGlideSeconds = 0.05;
constexpr float kDrive = 1.1f;

// Reads a line `delay` samples behind its write index with the 4-point Catmull-Rom cubic. The
// delay stays in double until it is split, so a 4-second line keeps sub-sample precision.
float readLine(const DelayLine& line, double delay)
{
    // A delay of 10.25 gives whole 10 and fraction 0.25. The index then steps to write - 11 and f
    // becomes 0.75, which is the point 10.25 samples behind the write index. A whole delay skips
    // the step and reads with f = 0. A fraction that rounds up to 1.0f also gives f = 0, correctly
    // on the next older sample.
    const double whole = std::floor(delay);
    const auto fraction = static_cast<float>(delay - whole);
    int i = line.write - static_cast<int>(whole);
    float f = 0.0f;
    if (fraction > 0.0f)
    {
        i -= 1;
        f = 1.0f - fraction;
    }
    const float* x = line.samples.data();
    const int mask = line.mask;
    // The index can be negative before masking; the mask wraps it round to the end of the buffer.
    return catmullRom(x[(i - 1) & mask], x[i & mask], x[(i + 1) & mask], x[(i + 2) & mask], f);
}

struct ModeWeights
{
    float pingPong, autopan, mono;
};

// Exactly one weight is 1 for any integer: -2 counts as ping-pong and 7 as mono, so an
// out-of-range setting never mutes the echo.
ModeWeights modeTargets(int echoStereo)
{
    return {echoStereo < 1 ? 1.0f : 0.0f, echoStereo == 1 ? 1.0f : 0.0f, echoStereo > 1 ? 1.0f : 0.0f};
}
} // namespace

void ReferenceEcho::prepare(double rate)
{
    sampleRate = rate;
    for (Channel& channel : channels)
    {
        channel.line.prepareSeconds(kLineSeconds, rate);
        channel.highPassCoefficient = static_cast<float>(poleHz(120.0, rate));
    }
    energyCoefficient = static_cast<float>(poleSeconds(0.05, rate));
    // Comes last so that the lines are cleared at their new size.
    reset();
}

void ReferenceEcho::reset()
{
    clearRunningState();
    // Being asleep makes the next active call jump to its stereo mode instead of gliding from old
    // weights.
    asleep = true;
}

void ReferenceEcho::clearRunningState()
{
    for (Channel& channel : channels)
    {
        channel.line.clear();
        channel.lowPass = 0.0f;
        channel.highPass = 0.0f;
        channel.saturator.reset();
    }
    energy = 0.0f;
    display = 0.0f;
    // A negative delay makes the next run start on its target time, and its wobble start without a
    // ramp. The mode weights are left alone here, because waking overwrites them.
    delay = -1.0;
    wobble = 0.0f;
    quiet = kQuietCap;
}

// Computes the wobble from the clock and the seed alone, with no stored phase, so equal moments
// give equal results. Kaputt from 0 to 1 scales the wow from 0.25 to 1.45 and the flutter from
// 0.012 to 0.072. The sum is in milliseconds: 1 ms is 48 samples at 48 kHz.
float ReferenceEcho::wobbleSamples(const Moment& moment, float kaputt) const
{
    const double s = moment.seconds;
    const auto seed = static_cast<std::uint32_t>(moment.seed);
    const double wowMs = (0.55 * std::sin(kTwoPi * 0.7 * s) + 0.25 * std::sin(kTwoPi * 1.13 * s + 2.1)
                          + 0.3 * smoothNoise(seed, kWowKey, 1.3 * s))
                         * (0.25 + 1.2 * kaputt);
    const double flutterMs = (0.4 * std::sin(kTwoPi * 8.3 * s) + 0.6 * smoothNoise(seed, kFlutterKey, 17.0 * s))
                             * (0.012 + 0.06 * kaputt);
    return static_cast<float>((wowMs + flutterMs) * 0.001 * sampleRate);
}

void ReferenceEcho::run(const Settings& settings, float* left, float* right, int count, const Moment& moment,
                    float levelStart, float levelEnd)
{
    // Off only once the lines have been silent for longer than the delay plus 0.1 s.
    if (levelsOff(levelStart, levelEnd) && quiet > static_cast<int>(std::trunc(0.1 * sampleRate + delay)))
    {
        if (fallAsleep())
            clearRunningState();
        // Neither buffer has been touched, so the dry signal passes unchanged.
        return;
    }

    const ModeWeights targets = modeTargets(settings.echoStereo);
    if (asleep)
    {
        pingPong = targets.pingPong;
        autopan = targets.autopan;
        mono = targets.mono;
    }
    asleep = false;

    const float kaputt = std::clamp(moment.kaputt, 0.0f, 1.0f);
    const float kick = std::clamp(moment.kickLevel, 0.0f, 1.0f);
    // The clamp also keeps the square root in the feedback formula away from negative numbers.
    const float repeats = std::clamp(settings.echoRepeats, 0.0f, 1.0f);

    // The time of the chosen note value, at most 4 s; a kick pushes it randomly by up to 25 %.
    const double quarters = reference::kEchoQuarters[std::clamp(settings.echoTime, 0, 9)];
    // One quarter at 120 bpm is 0.5 s. Four quarters at 20 bpm would be 12 s and are held to 4 s.
    // The 20 bpm floor also rules out a division by zero.
    const double seconds = std::min(4.0, quarters * 60.0 / std::max(static_cast<double>(moment.bpm), 20.0));
    // Depends only on the seed and the event index, so the push holds still for the whole event.
    // With kick 0.8 and r = 0.5 the time grows by a factor of 1.1, from 24000 to 26400 samples.
    const double r = 2.0 * hash01(static_cast<std::uint32_t>(moment.seed), kKickKey, moment.eventIndex) - 1.0;
    double target = seconds * (1.0 + 0.25 * kick * r) * sampleRate;
    // The cap is needed again after the push: 4 s times 1.25 would be 5 s, longer than the line.
    target = target < 8.0 ? 8.0 : std::min(target, 4.05 * sampleRate);

    const bool delayWasSet = delay >= 0.0;
    const float wobbleNew = wobbleSamples(moment, kaputt);
    const float wobbleOld = delayWasSet ? wobble : wobbleNew;
    wobble = wobbleNew;

    const double delayOld = delayWasSet ? delay : target;
    // The glide advances once per call by an amount that depends on count. As it only approaches
    // its target, the last thousandth of a sample is snapped.
    double delayNew = delayOld + (target - delayOld) * poleSeconds(kDelayGlideSeconds, sampleRate, count);
    if (std::fabs(target - delayNew) < 0.001)
        delayNew = target;
    delay = delayNew;

    // The cutoff falls geometrically with kaputt: 3800 Hz at 0, about 2387 Hz at 0.5 and 1500 Hz
    // at 1.
    lowPassCoefficient = static_cast<float>(poleHz(3800.0 * std::pow(0.39473686, static_cast<double>(kaputt)), sampleRate));
    // All three at full would add up to 1.53, so the cap applies. Above 1 the loop grows until the
    // saturator holds it.
    const float feedback = std::min(1.18f, 0.35f * kick + 0.92f * repeats + 0.26f * kaputt * std::sqrt(repeats));

    const ModeWeights before{pingPong, autopan, mono};
    // A full change takes 0.05 s: at 48 kHz a 32-sample block moves each weight by 32 / 2400,
    // about 0.013.
    const auto modeStep = static_cast<float>(count / (kModeGlideSeconds * sampleRate));
    pingPong = moveToward(pingPong, targets.pingPong, modeStep);
    autopan = moveToward(autopan, targets.autopan, modeStep);
    mono = moveToward(mono, targets.mono, modeStep);

    // Autopan sweeps once every two bars.
    const double period = std::max(2.0 * static_cast<double>(moment.barQuarters), 0.25);
    const double positionAfter = moment.ppq + count * static_cast<double>(moment.bpm) / (60.0 * sampleRate);
    const auto pan0 = static_cast<float>(0.9 * std::sin(kTwoPi * moment.ppq / period));
    const auto pan1 = static_cast<float>(0.9 * std::sin(kTwoPi * positionAfter / period));

    if (count <= 0)
    {
        display = std::clamp(3.0f * std::sqrt(energy), 0.0f, 1.0f);
        // A call without samples must leave before the loop's division by count, and a negative
        // count must not lower the quiet counter.
        quiet = std::min(quiet + std::max(count, 0), kQuietCap);
        return;
    }

    // Each ramp starts at the value where the last call's ramp was heading, so the delay does not
    // step at block borders.
    const double startDelay = delayOld + wobbleOld;
    const double endDelay = delayNew + wobbleNew;
    const bool panning = before.autopan > 0.0f || autopan > 0.0f;
    Channel& l = channels[0];
    Channel& rc = channels[1];
    float peak = 0.0f;
    for (int n = 0; n < count; ++n)
    {
        const float t = static_cast<float>(n) / static_cast<float>(count);
        // With at least 4 samples of delay, even the cubic's newest tap lies two samples behind
        // the write index.
        const double d = std::max(4.0, startDelay + (endDelay - startDelay) * static_cast<double>(t));
        // Both lines are read before either is written, so the crossed feedback takes both outputs
        // from the same moment.
        const float yL = readLine(l.line, d);
        const float yR = readLine(rc.line, d);

        // The level scales only what enters the lines, so repeats already inside ring out after
        // switching off.
        const float in = (0.5f * left[n] + 0.5f * right[n]) * levelAt(levelStart, levelEnd, n, count);
        const float p = before.pingPong + (pingPong - before.pingPong) * t;
        // Ping-pong feeds the input to the left line only and crosses the lines; otherwise each
        // line feeds itself.
        const float u[2] = {in + feedback * (p * yR + (1.0f - p) * yL),
                            (1.0f - p) * in + feedback * (p * yL + (1.0f - p) * yR)};
        // At p = 1 the left line gets the input plus the right output, and the right line gets
        // only the left output. The first repeat therefore sounds left and the second right.
        for (std::size_t c = 0; c < 2; ++c)
        {
            Channel& ch = channels[c];
            ch.lowPass += lowPassCoefficient * (u[c] - ch.lowPass);
            ch.highPass += ch.highPassCoefficient * (ch.lowPass - ch.highPass);
            // Dividing by the drive again undoes its gain, so it changes how early the saturator
            // bends but not the level of small signals.
            const auto written = static_cast<float>(ch.saturator.process(kDrive * (ch.lowPass - ch.highPass)) / kDrive);
            ch.line.push(written);
            // Measures what is written, not what is heard, since a written sample still has to
            // come out a full delay later.
            peak = std::max(peak, std::fabs(written));
        }

        energy += energyCoefficient * ((yL * yL + yR * yR) * 0.5f - energy);

        const float mid = 0.5f * (yL + yR);
        const float m = before.mono + (mono - before.mono) * t;
        float outLeft = 1.3f * p * yL + m * mid;
        float outRight = 1.3f * p * yR + m * mid;
        if (panning)
        {
            const float a = before.autopan + (autopan - before.autopan) * t;
            const float q = pan0 + (pan1 - pan0) * t;
            // At q = 0 the angle is pi / 4 and both gains are 1, the same as mono. With q at most
            // 0.9 either way, neither side goes fully silent.
            const float theta = (q + 1.0f) * static_cast<float>(std::numbers::pi / 4.0);
            outLeft += 1.4142135f * std::cos(theta) * a * mid;
            outRight += 1.4142135f * std::sin(theta) * a * mid;
        }
        left[n] += 0.55f * outLeft;
        right[n] += 0.55f * outRight;
    }

    display = std::clamp(3.0f * std::sqrt(energy), 0.0f, 1.0f);
    quiet = peak > kSilence ? 0 : std::min(quiet + count, kQuietCap);
}

} // namespace pln::echo_reference

namespace
{

using pln::reference::Stereo;

struct Case
{
    int stereo;
    int time;
    float repeats, kaputt;
    bool kick;
    int switchStereoTo; // -1: no change half way
};

void compare(const Case& c, const Stereo& input, float tolerance)
{
    constexpr double rate = 48000.0;
    auto module = std::make_unique<pln::EchoState>();
    module->prepare(rate);
    auto reference = std::make_unique<pln::echo_reference::ReferenceEcho>();
    reference->prepare(rate);

    pln::Settings settings;
    settings.echoTime = c.time;
    settings.echoRepeats = c.repeats;
    pln::Moment moment;
    moment.kaputt = c.kaputt;
    moment.seed = 777;
    const int blocks = (input.size() + 31) / 32;

    // Sets every field that changes over time from the block number alone. The second render can
    // then start again at block 0 with the shared settings and moment the first one left behind.
    const auto step = [&](int block) {
        settings.echoStereo = block >= blocks / 2 && c.switchStereoTo >= 0 ? c.switchStereoTo : c.stereo;
        moment.seconds = block * 32.0 / rate;
        // Two quarters a second, the pace of 120 bpm.
        moment.ppq = moment.seconds * 2.0;
        moment.kickLevel = c.kick && block >= blocks / 3 ? 0.8f : 0.0f;
        moment.eventIndex = c.kick && block >= blocks / 3 ? 5 : 0;
    };
    // On for the first three quarters, then off: the tail rings out.
    const auto level = [&](int block) { return block < 3 * blocks / 4 ? std::min(1.0f, block / 40.0f) : 0.0f; };
    const Stereo fast = pln::reference::render(input, 32, [&](float* l, float* r, int count, int block) {
        step(block);
        // The end level is the next block's start level, so the ramps join without steps.
        module->run(settings, l, r, count, moment, level(block), level(block + 1));
    });
    const Stereo slow = pln::reference::render(input, 32, [&](float* l, float* r, int count, int block) {
        step(block);
        reference->run(settings, l, r, count, moment, level(block), level(block + 1));
    });

    ASSERT_TRUE(pln::reference::allFinite(fast));
    const float difference = pln::reference::maxDifference(fast, slow);
    EXPECT_LT(difference, tolerance) << "stereo " << c.stereo << " time " << c.time << " repeats " << c.repeats
                                     << " kaputt " << c.kaputt;
    std::printf("echo stereo %d time %d repeats %.2f kaputt %.2f: max difference %.3g\n", c.stereo, c.time, c.repeats,
                c.kaputt, difference);
}

const Case kCases[] = {
    {1, 5, 0.6f, 0.5f, false, -1}, {0, 2, 0.9f, 0.0f, true, 1}, {2, 0, 1.0f, 1.0f, true, -1},
    {1, 9, 0.3f, 0.2f, false, 0},  {1, 1, 0.8f, 1.0f, true, 2},
};

} // namespace

TEST(EchoReference, MatchesThePlainRenderingOnNoiseAndSine)
{
    // Over these 3 s the kick starts at 1 s, the mode switches at 1.5 s and the level drops at
    // 2.25 s.
    const Stereo input = pln::reference::noiseAndSine(3 * 48000, 48000.0, 0.3f, 0.3f, 21u);
    for (const Case& c : kCases)
        compare(c, input, 2e-6f);
}

TEST(EchoReference, MatchesThePlainRenderingThroughLoudQuietAndSilence)
{
    const Stereo input = pln::reference::loudQuietSilent(4 * 48000, 48000.0, 23u);
    for (const Case& c : kCases)
        compare(c, input, 2e-6f);
}
