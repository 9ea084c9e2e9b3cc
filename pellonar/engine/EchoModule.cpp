// The echo's sample loop is built once per processor family (see lanes/Targets.h): this file is
// compiled again for each; the parts inside the guard only once.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "pellonar/engine/EchoModule.cpp"
#include <hwy/foreach_target.h> // IWYU pragma: keep
#include <hwy/cache_control.h>
#include <hwy/highway.h>

#include "EchoModule.h"

#include "CatmullRom.h"
#include "LaneSines.h"
#include "Law.h"
#include "ClockSines.h"
#include "Moment.h"
#include "Settings.h"
#include "lanes/LaneOps.h"
#include "lanes/RingWrites.h"
#include "lanes/SaturatorLanes.h"
#include "lanes/StereoLanes.h"
#include "lanes/Targets.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>
#include <type_traits>

#ifndef PELLONAR_ECHO_MODULE_ONCE
#define PELLONAR_ECHO_MODULE_ONCE

namespace pln
{
namespace
{
constexpr std::uint32_t kKickKey = 0xEC;
constexpr std::uint32_t kWowKey = 0xED;
constexpr std::uint32_t kFlutterKey = 0xEE;
constexpr double kTwoPi = 2.0 * std::numbers::pi;
constexpr double kDelayGlideSeconds = 0.25;
constexpr double kModeGlideSeconds = 0.05;
constexpr float kDrive = 1.1f;

struct ModeWeights
{
    float pingPong, autopan, mono;
};

ModeWeights modeTargets(int echoStereo)
{
    return {echoStereo < 1 ? 1.0f : 0.0f, echoStereo == 1 ? 1.0f : 0.0f, echoStereo > 1 ? 1.0f : 0.0f};
}

// The sines (or, where `cosine` is set, the cosines) of eight angles at once through the double
// lanes (LaneSines.h) while all lie below 1.5e6 in magnitude (hours of the fastest flutter), else
// the library's (at the end of this file, after all builds).
void sinesOrCosines(const double* angle, const bool* cosine, double* out);
} // namespace

// Everything a call's sample loop needs from the per-call work.
struct EchoState::Call
{
    struct Ramp
    {
        float from, to;
        float at(float t) const { return from + (to - from) * t; }
    };

    int count;
    float levelStart, levelEnd;
    double startDelay, endDelay; // delay plus wobble at the first sample and just after the last
    float feedback;
    Ramp pingPong, autopan, mono;
    bool panning = false;
    double panCos = 1.0, panSin = 0.0;   // the autopan angle's cosine and sine at the first sample
    double stepCos = 1.0, stepSin = 0.0; // ... and the rotation by one sample's step (when panning)
};

// EchoState::processIn in the build the processor runs (defined at the end, after all builds).
float processInBuild(EchoState& echo, float* left, float* right, const EchoState::Call& call);

void EchoState::prepare(double rate)
{
    sampleRate = rate;
    for (Channel& channel : channels)
    {
        channel.line.prepareSeconds(kLineSeconds, rate);
        channel.highPassCoefficient = static_cast<float>(poleHz(120.0, rate));
    }
    energyCoefficient = static_cast<float>(poleSeconds(0.05, rate));
    toneKaputt = std::numeric_limits<float>::quiet_NaN();
    glideCount = -1;
    reset();
}

void EchoState::reset()
{
    clearRunningState();
    asleep = true;
}

void EchoState::clearRunningState()
{
    for (Channel& channel : channels)
    {
        channel.line.clear();
        channel.lowPass = 0.0f;
        channel.highPass = 0.0f;
        channel.saturatorInput = 0.0;
        channel.saturatorIntegral = tanhIntegral(0.0);
    }
    energy = 0.0f;
    display = 0.0f;
    delay = -1.0;
    wobble = 0.0f;
    quiet = kQuietCap;
}

float EchoState::wobbleSamples(const Moment& moment, float kaputt, const double* sines) const
{
    const double s = moment.seconds;
    const auto seed = static_cast<std::uint32_t>(moment.seed);
    const double wowMs = (0.55 * sines[0] + 0.25 * sines[1] + 0.3 * smoothNoise(seed, kWowKey, 1.3 * s))
                         * (0.25 + 1.2 * kaputt);
    const double flutterMs = (0.4 * sines[2] + 0.6 * smoothNoise(seed, kFlutterKey, 17.0 * s))
                             * (0.012 + 0.06 * kaputt);
    return static_cast<float>((wowMs + flutterMs) * 0.001 * sampleRate);
}

void EchoState::run(const Settings& settings, float* left, float* right, int count, const Moment& moment,
                    float levelStart, float levelEnd)
{
    // Off only once the lines have been silent for longer than the delay plus 0.1 s.
    if (levelsOff(levelStart, levelEnd) && quiet > static_cast<int>(std::trunc(0.1 * sampleRate + delay)))
    {
        if (fallAsleep())
            clearRunningState();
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
    const float repeats = std::clamp(settings.echoRepeats, 0.0f, 1.0f);

    // The time of the chosen note value, at most 4 s; a kick pushes it randomly by up to 25 %.
    const double quarters = law::kEchoQuarters[std::clamp(settings.echoTime, 0, 9)];
    const double seconds = std::min(4.0, quarters * 60.0 / std::max(static_cast<double>(moment.bpm), 20.0));
    const double r = 2.0 * hash01(static_cast<std::uint32_t>(moment.seed), kKickKey, moment.eventIndex) - 1.0;
    double target = seconds * (1.0 + 0.25 * kick * r) * sampleRate;
    target = target < 8.0 ? 8.0 : std::min(target, 4.05 * sampleRate);

    // The sines of the wobble, sin(2 pi 0.7 s), sin(2 pi 1.13 s + 2.1) and sin(2 pi 8.3 s), and of
    // the autopan positions at the first sample and just after the last (used only while
    // panning), in one go.
    const double period = std::max(2.0 * static_cast<double>(moment.barQuarters), 0.25); // two bars
    const double positionAfter = moment.ppq + count * static_cast<double>(moment.bpm) / (60.0 * sampleRate);
    double sines[8];
    {
        const double s = moment.seconds;
        const double angles[8] = {kTwoPi * 0.7 * s,           kTwoPi * 1.13 * s + 2.1, kTwoPi * 8.3 * s,
                                  kTwoPi * moment.ppq / period, kTwoPi * positionAfter / period, 0.0, 0.0, 0.0};
        constexpr bool kSines[8] = {};
        ClockSines* const shared = moment.clockSines;
        if (shared != nullptr && shared->echoKept && ClockSines::same(angles, shared->echoAngles.data(), 8))
            std::copy(shared->echo.begin(), shared->echo.end(), sines);
        else
        {
            sinesOrCosines(angles, kSines, sines);
            if (shared != nullptr)
            {
                shared->echoKept = true;
                std::copy(angles, angles + 8, shared->echoAngles.begin());
                std::copy(sines, sines + 8, shared->echo.begin());
            }
        }
    }

    const bool delayWasSet = delay >= 0.0;
    const float wobbleNew = wobbleSamples(moment, kaputt, sines);
    const float wobbleOld = delayWasSet ? wobble : wobbleNew;
    wobble = wobbleNew;

    const double delayOld = delayWasSet ? delay : target;
    if (count != glideCount) // the glide per call depends on the call length only
    {
        glideCount = count;
        glideCoefficient = poleSeconds(kDelayGlideSeconds, sampleRate, count);
    }
    double delayNew = delayOld + (target - delayOld) * glideCoefficient;
    if (std::fabs(target - delayNew) < 0.001)
        delayNew = target;
    delay = delayNew;

    if (!(kaputt == toneKaputt)) // the tone follows the kaputt amount, which seldom changes
    {
        toneKaputt = kaputt;
        lowPassCoefficient = static_cast<float>(poleHz(3800.0 * std::pow(0.39473686, static_cast<double>(kaputt)), sampleRate));
    }
    const float feedback = std::min(1.18f, 0.35f * kick + 0.92f * repeats + 0.26f * kaputt * std::sqrt(repeats));

    const ModeWeights before{pingPong, autopan, mono};
    const auto modeStep = static_cast<float>(count / (kModeGlideSeconds * sampleRate));
    pingPong = moveToward(pingPong, targets.pingPong, modeStep);
    autopan = moveToward(autopan, targets.autopan, modeStep);
    mono = moveToward(mono, targets.mono, modeStep);

    if (count <= 0)
    {
        display = std::clamp(3.0f * std::sqrt(energy), 0.0f, 1.0f);
        quiet = std::min(quiet + std::max(count, 0), kQuietCap);
        return;
    }

    Call call;
    call.panning = before.autopan > 0.0f || autopan > 0.0f;
    if (call.panning)
    {
        // Autopan sweeps once every two bars. The angle (q + 1)*pi/4 moves linearly over the
        // call, so its cosine and sine follow from a rotation by a fixed step per sample instead
        // of a sine-cosine pair each sample.
        const auto pan0 = static_cast<float>(0.9 * sines[3]);
        const auto pan1 = static_cast<float>(0.9 * sines[4]);
        constexpr double kQuarterPi = std::numbers::pi / 4.0;
        const double angleStep = (static_cast<double>(pan1) - pan0) / count * kQuarterPi;
        const double angle = (pan0 + 1.0) * kQuarterPi;
        const double angles[8] = {angle, angle, angleStep, angleStep, 0.0, 0.0, 0.0, 0.0};
        constexpr bool kCosines[8] = {true, false, true, false};
        double rotation[8];
        sinesOrCosines(angles, kCosines, rotation);
        call.panCos = rotation[0];
        call.panSin = rotation[1];
        call.stepCos = rotation[2];
        call.stepSin = rotation[3];
    }
    call.count = count;
    call.levelStart = levelStart;
    call.levelEnd = levelEnd;
    call.startDelay = delayOld + wobbleOld;
    call.endDelay = delayNew + wobbleNew;
    call.feedback = feedback;
    call.pingPong = {before.pingPong, pingPong};
    call.autopan = {before.autopan, autopan};
    call.mono = {before.mono, mono};
    const float peak = processInBuild(*this, left, right, call);

    display = std::clamp(3.0f * std::sqrt(energy), 0.0f, 1.0f);
    quiet = peak > kSilence ? 0 : std::min(quiet + count, kQuietCap);
}

namespace
{
constexpr int kSpan = 32; // samples per pass; longer calls run in several passes
} // namespace

} // namespace pln

#endif // PELLONAR_ECHO_MODULE_ONCE

HWY_BEFORE_NAMESPACE();
namespace pln::HWY_NAMESPACE
{
// Names this build's sample loop (EchoState::processIn).
struct EchoBuild
{
};

// Reads `m` samples of a line for consecutive write indices from `write` on, each at its own
// fractional delay, with the 4-point Catmull-Rom cubic. `ceiling[k]` is the whole delay rounded
// up (where the fraction is 0, the whole delay itself) and `fraction[k]` the cubic's position.
// When all reads round up alike they lie side by side in memory and need no index arithmetic.
HWY_INLINE void readLine(const float* ring, int mask, int write, const int* ceiling, const float* fraction, int m,
                         float* out)
{
    const int first = (write - ceiling[0] - 1) & mask; // the first read's first tap
    if (ceiling[m - 1] == ceiling[0] && first + m + 3 <= mask + 1)
    {
        const float* a = ring + first;
        for (int k = 0; k < m; ++k)
            out[k] = catmullRom(a[k], a[k + 1], a[k + 2], a[k + 3], fraction[k]);
        return;
    }
    for (int k = 0; k < m; ++k)
    {
        const int i = write + k - ceiling[k];
        out[k] = catmullRom(ring[(i - 1) & mask], ring[i & mask], ring[(i + 1) & mask], ring[(i + 2) & mask],
                            fraction[k]);
    }
}

// The next call reads both lines about `delay` samples behind the write index, where they were
// written long ago: between two calls the rest of the engine has usually pushed those slots out
// of the caches, and the wait for them showed in the profile. So they are asked for now, as the
// next call of about the same length will read them.
HWY_INLINE void prefetchNextReads(const float* ringLeft, const float* ringRight, int mask, int write, double delay,
                                  int count)
{
    if (!(delay >= 0.0 && delay <= static_cast<double>(mask)))
        return;
    constexpr int kLineFloats = 16; // a 64-byte cache line
    const int first = write - static_cast<int>(delay) - 4; // the cubic's first tap, and room for a glide
    const int last = first + count + 8;
    for (int i = first; i < last + kLineFloats; i += kLineFloats)
    {
        const int k = std::min(i, last) & mask;
        hwy::Prefetch(ringLeft + k);
        hwy::Prefetch(ringRight + k);
    }
}

} // namespace pln::HWY_NAMESPACE

namespace pln
{
// The sample loop, pass by pass. Within a pass the samples go in runs short enough that no read
// reaches a slot written in the same run (a read at delay d touches slots from floor(d) - 2 behind
// its own write index on), so each run reads both lines for all its samples first, then runs the
// two feedback filters sample by sample, then the saturator for all samples at once (on doubles,
// a vector at a time), then writes: the same values a sample-by-sample loop reads and writes.
// The echoes are added to the output after each pass. Returns the call's peak written magnitude.
template <>
float EchoState::processIn<HWY_NAMESPACE::EchoBuild>(float* left, float* right, const Call& call)
{
    namespace hn = hwy::HWY_NAMESPACE;
    using HWY_NAMESPACE::prefetchNextReads;
    using HWY_NAMESPACE::readLine;
    using lanes::HWY_NAMESPACE::acrossDoubles;
    using lanes::HWY_NAMESPACE::adaaSteps;
    using lanes::HWY_NAMESPACE::maxOf;
    using lanes::HWY_NAMESPACE::tanhIntegrals;
    const int count = call.count;
    Channel& l = channels[0];
    Channel& r = channels[1];
    float* ringLeft = l.line.samples.data();
    float* ringRight = r.line.samples.data();
    const int mask = l.line.mask; // both lines have the same length and write index
    const int size = mask + 1;
    int write = l.line.write;
    // The feedback filters of both lines run side by side in the lanes of one vector (two on a
    // one-lane build, lanes/StereoLanes.h). They and the energy are one-poles written as
    // y' = k y + c x with k = 1 - c: the input's share does not wait for the state, so the chain
    // from sample to sample is one multiply and add rather than three steps.
    const lanes::HWY_NAMESPACE::StereoTag pair;
    using lanes::HWY_NAMESPACE::stereoOf;
    using lanes::HWY_NAMESPACE::storeStereo;
    constexpr int kGroups = lanes::HWY_NAMESPACE::kStereoGroups<lanes::HWY_NAMESPACE::StereoTag>;
    using Pair = hn::Vec<lanes::HWY_NAMESPACE::StereoTag>;
    Pair low[kGroups], high[kGroups], highKeep[kGroups], highCoefficient[kGroups];
    for (int g = 0; g < kGroups; ++g)
    {
        low[g] = stereoOf(pair, g, l.lowPass, r.lowPass);
        high[g] = stereoOf(pair, g, l.highPass, r.highPass);
        highCoefficient[g] = stereoOf(pair, g, l.highPassCoefficient, r.highPassCoefficient);
        highKeep[g] = stereoOf(pair, g, 1.0f - l.highPassCoefficient, 1.0f - r.highPassCoefficient);
    }
    const Pair lowCoefficient = hn::Set(pair, lowPassCoefficient);
    const Pair lowKeep = hn::Set(pair, 1.0f - lowPassCoefficient);
    const Pair drives = hn::Set(pair, kDrive);
    const float levelKeep = 1.0f - energyCoefficient;
    double inputLeft = l.saturatorInput, inputRight = r.saturatorInput;
    double integralLeft = l.saturatorIntegral, integralRight = r.saturatorIntegral;
    float level = energy;
    double panCos = call.panCos, panSin = call.panSin;
    const float fb = call.feedback;
    const hn::ScalableTag<float> dPeak;
    auto peaks = hn::Zero(dPeak); // never NaN: a NaN never wins maxOf
    float peakRest = 0.0f;

    for (int first = 0; first < count; first += kSpan)
    {
        const int length = std::min(kSpan, count - first);
        alignas(64) float t[kSpan];
        float in[kSpan], ping[kSpan];
        for (int j = 0; j < length; ++j)
        {
            t[j] = static_cast<float>(first + j) / static_cast<float>(count);
            in[j] = (0.5f * left[first + j] + 0.5f * right[first + j])
                    * levelAt(call.levelStart, call.levelEnd, first + j, count);
            ping[j] = call.pingPong.at(t[j]);
        }
        // The delay of each sample split into the whole samples rounded up and the cubic's position.
        alignas(64) int ceiling[kSpan];
        alignas(64) float fraction[kSpan];
        {
            const double startDelay = call.startDelay, span = call.endDelay - call.startDelay;
            acrossDoubles(length, [&](auto d, int j) HWY_ATTR {
                const hn::Rebind<float, decltype(d)> df;
                const hn::Rebind<std::int32_t, decltype(d)> di;
                const auto sum = hn::Set(d, startDelay) + hn::Set(d, span) * hn::PromoteTo(d, hn::LoadU(df, t + j));
                const auto delay = maxOf(hn::Set(d, 4.0), sum); // std::max(4.0, sum), NaN giving 4
                const auto whole = hn::DemoteTo(di, delay);     // delay >= 4: truncation is the floor
                const auto part = hn::DemoteTo(df, delay - hn::PromoteTo(d, whole));
                const auto positive = hn::Gt(part, hn::Zero(df));
                hn::StoreU(whole + hn::IfThenElseZero(hn::RebindMask(di, positive), hn::Set(di, 1)), di, ceiling + j);
                hn::StoreU(hn::IfThenElseZero(positive, hn::Set(df, 1.0f) - part), df, fraction + j);
            });
        }
        // Run length: reads stay behind the run's first write (the delay moves monotonically, so
        // its extremes lie at the ends of the pass), and for absurdly low rates the longest read
        // does not wrap round onto the run either.
        const int shortest = std::min(ceiling[0], ceiling[length - 1]) - 1; // the floor, or one less
        const int longest = std::max(ceiling[0], ceiling[length - 1]);
        int run = std::max(1, std::min(length, shortest - 2));
        if (longest + run + 3 > size)
            run = 1;

        float yLeft[kSpan], yRight[kSpan], cosine[kSpan], sine[kSpan];
        for (int j0 = 0; j0 < length; j0 += run)
        {
            const int j1 = std::min(length, j0 + run);
            const int m = j1 - j0;

            // 1. Both lines at the same fractional positions, and what goes back into them.
            readLine(ringLeft, mask, write, ceiling + j0, fraction + j0, m, yLeft + j0);
            readLine(ringRight, mask, write, ceiling + j0, fraction + j0, m, yRight + j0);
            float inputs[2 * kSpan], meanSquare[kSpan]; // inputs: left and right of each sample side by side
            for (int j = j0; j < j1; ++j)
            {
                const float yl = yLeft[j], yr = yRight[j], p = ping[j];
                // Ping-pong feeds the input to the left line only and crosses the lines; otherwise
                // each line feeds itself.
                inputs[2 * j] = in[j] + fb * (p * yr + (1.0f - p) * yl);
                inputs[2 * j + 1] = (1.0f - p) * in[j] + fb * (p * yl + (1.0f - p) * yr);
                meanSquare[j] = (yl * yl + yr * yr) * 0.5f;
            }

            // 2. The feedback filters of both lines, the energy and the autopan rotation, sample
            // by sample. The saturator inputs go to `drive` as [previous left, left..., previous
            // right, right...].
            alignas(64) double drive[2 * kSpan + 2];
            drive[0] = inputLeft;
            drive[m + 1] = inputRight;
            const auto filters = [&](auto panning) HWY_ATTR {
                for (int j = j0; j < j1; ++j)
                {
                    float driveLeft = 0.0f, driveRight = 0.0f; // both set by the groups
                    for (int g = 0; g < kGroups; ++g)
                    {
                        const auto u = hn::LoadU(pair, inputs + 2 * j + g);
                        low[g] = lowKeep * low[g] + lowCoefficient * u;
                        high[g] = highKeep[g] * high[g] + highCoefficient[g] * low[g];
                        storeStereo(pair, g, drives * (low[g] - high[g]), driveLeft, driveRight);
                    }
                    drive[1 + (j - j0)] = static_cast<double>(driveLeft);
                    drive[m + 2 + (j - j0)] = static_cast<double>(driveRight);

                    level = levelKeep * level + energyCoefficient * meanSquare[j];

                    if constexpr (decltype(panning)::value)
                    {
                        cosine[j] = static_cast<float>(panCos);
                        sine[j] = static_cast<float>(panSin);
                        const double nextCos = panCos * call.stepCos - panSin * call.stepSin;
                        panSin = panSin * call.stepCos + panCos * call.stepSin;
                        panCos = nextCos;
                    }
                }
            };
            if (call.panning)
                filters(std::true_type{});
            else
                filters(std::false_type{});
            inputLeft = drive[m];
            inputRight = drive[2 * m + 1];

            // 3. The anti-aliased saturator on every input at once: the difference quotient of the
            // tanh integral between each input and the one before, or tanh of their mean where
            // they (nearly) coincide. The integrals of the previous inputs are kept from the run
            // before. The step at m + 1 (the right line's previous input after the left's last)
            // is computed with the others and not used.
            alignas(64) double integral[2 * kSpan + 2];
            alignas(64) float shaped[2 * kSpan + 2];
            integral[0] = integralLeft;
            integral[m + 1] = integralRight;
            const hn::ScalableTag<double> doubles;
            tanhIntegrals(doubles, drive + 1, integral + 1, m);
            tanhIntegrals(doubles, drive + m + 2, integral + m + 2, m);
            integralLeft = integral[m];
            integralRight = integral[2 * m + 1];
            adaaSteps(doubles, drive, integral, 1, 2 * m + 1, 1, [&](auto d, int k, auto y) HWY_ATTR {
                const hn::Rebind<float, decltype(d)> df;
                hn::StoreU(hn::DemoteTo(df, y / hn::Set(d, static_cast<double>(kDrive))), df, shaped + k);
            });

            // 4. Write the lines.
            const float* writtenLeft = shaped + 1;
            const float* writtenRight = shaped + m + 2;
            if (write + m <= size)
            {
                lanes::HWY_NAMESPACE::copyFloats(dPeak, ringLeft + write, writtenLeft, m);
                lanes::HWY_NAMESPACE::copyFloats(dPeak, ringRight + write, writtenRight, m);
            }
            else
            {
                for (int k = 0; k < m; ++k)
                {
                    ringLeft[(write + k) & mask] = writtenLeft[k];
                    ringRight[(write + k) & mask] = writtenRight[k];
                }
            }
            int k = 0;
            for (; k + static_cast<int>(hn::Lanes(dPeak)) <= m; k += static_cast<int>(hn::Lanes(dPeak)))
            {
                peaks = maxOf(peaks, hn::Abs(hn::LoadU(dPeak, writtenLeft + k)));
                peaks = maxOf(peaks, hn::Abs(hn::LoadU(dPeak, writtenRight + k)));
            }
            for (; k < m; ++k)
            {
                peakRest = std::max(peakRest, std::fabs(writtenLeft[k]));
                peakRest = std::max(peakRest, std::fabs(writtenRight[k]));
            }
            write = (write + m) & mask;
        }

        // The echoes join the signal.
        const auto output = [&](auto panning) {
            for (int j = 0; j < length; ++j)
            {
                const float yl = yLeft[j], yr = yRight[j];
                const float mid = 0.5f * (yl + yr);
                const float p = ping[j];
                const float m = call.mono.at(t[j]);
                float outLeft = 1.3f * p * yl + m * mid;
                float outRight = 1.3f * p * yr + m * mid;
                if constexpr (decltype(panning)::value)
                {
                    const float a = call.autopan.at(t[j]);
                    outLeft += 1.4142135f * cosine[j] * a * mid;
                    outRight += 1.4142135f * sine[j] * a * mid;
                }
                left[first + j] += 0.55f * outLeft;
                right[first + j] += 0.55f * outRight;
            }
        };
        if (call.panning)
            output(std::true_type{});
        else
            output(std::false_type{});
    }

    l.line.write = r.line.write = write;
    prefetchNextReads(ringLeft, ringRight, mask, write, call.endDelay, count);
    for (int g = 0; g < kGroups; ++g)
    {
        storeStereo(pair, g, low[g], l.lowPass, r.lowPass);
        storeStereo(pair, g, high[g], l.highPass, r.highPass);
    }
    l.saturatorInput = inputLeft;
    r.saturatorInput = inputRight;
    l.saturatorIntegral = integralLeft;
    r.saturatorIntegral = integralRight;
    energy = level;
    return std::max(hn::GetLane(hn::MaxOfLanes(dPeak, peaks)), peakRest); // no NaN among them
}
} // namespace pln

namespace pln::HWY_NAMESPACE
{
float runEcho(EchoState& echo, float* left, float* right, const EchoState::Call& call)
{
    return echo.processIn<EchoBuild>(left, right, call);
}
} // namespace pln::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace pln
{
HWY_EXPORT(runEcho);

namespace
{
void sinesOrCosines(const double* angle, const bool* cosine, double* out)
{
    bool inside = true;
    for (int k = 0; k < 8; ++k)
        inside &= std::fabs(angle[k]) < 1.5e6; // false for NaN
    if (!inside)
    {
        for (int k = 0; k < 8; ++k)
            out[k] = cosine[k] ? std::cos(angle[k]) : std::sin(angle[k]);
        return;
    }
    laneSinesOrCosines(angle, cosine, out, 8);
}
} // namespace

float processInBuild(EchoState& echo, float* left, float* right, const EchoState::Call& call)
{
    return HWY_DYNAMIC_DISPATCH(runEcho)(echo, left, right, call);
}
} // namespace pln
#endif
