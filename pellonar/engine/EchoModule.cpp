#include "EchoModule.h"

#include "CatmullRom.h"
#include "DoubleLanes.h"
#include "Law.h"
#include "Moment.h"
#include "Settings.h"

#include "common/CpuClones.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>

// The double lanes are passed by value only between always-inlined helpers of one build.
#pragma GCC diagnostic ignored "-Wpsabi"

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
    bool panning;
    double panCos, panSin;   // the autopan angle's cosine and sine at the first sample
    double stepCos, stepSin; // ... and the rotation by one sample's step
};

void EchoState::prepare(double rate)
{
    sampleRate = rate;
    for (Channel& channel : channels)
    {
        channel.line.prepareSeconds(kLineSeconds, rate);
        channel.highPassCoefficient = static_cast<float>(poleHz(120.0, rate));
    }
    energyCoefficient = static_cast<float>(poleSeconds(0.05, rate));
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
    }
    energy = 0.0f;
    display = 0.0f;
    delay = -1.0;
    wobble = 0.0f;
    quiet = kQuietCap;
}

float EchoState::wobbleSamples(const Moment& moment, float kaputt) const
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

    const bool delayWasSet = delay >= 0.0;
    const float wobbleNew = wobbleSamples(moment, kaputt);
    const float wobbleOld = delayWasSet ? wobble : wobbleNew;
    wobble = wobbleNew;

    const double delayOld = delayWasSet ? delay : target;
    double delayNew = delayOld + (target - delayOld) * poleSeconds(kDelayGlideSeconds, sampleRate, count);
    if (std::fabs(target - delayNew) < 0.001)
        delayNew = target;
    delay = delayNew;

    lowPassCoefficient = static_cast<float>(poleHz(3800.0 * std::pow(0.39473686, static_cast<double>(kaputt)), sampleRate));
    const float feedback = std::min(1.18f, 0.35f * kick + 0.92f * repeats + 0.26f * kaputt * std::sqrt(repeats));

    const ModeWeights before{pingPong, autopan, mono};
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
        quiet = std::min(quiet + std::max(count, 0), kQuietCap);
        return;
    }

    // The autopan angle (q + 1)*pi/4 moves linearly over the call, so its cosine and sine follow
    // from a rotation by a fixed step per sample instead of a sine-cosine pair each sample.
    constexpr double kQuarterPi = std::numbers::pi / 4.0;
    const double angleStep = (static_cast<double>(pan1) - pan0) / count * kQuarterPi;
    Call call;
    call.count = count;
    call.levelStart = levelStart;
    call.levelEnd = levelEnd;
    call.startDelay = delayOld + wobbleOld;
    call.endDelay = delayNew + wobbleNew;
    call.feedback = feedback;
    call.pingPong = {before.pingPong, pingPong};
    call.autopan = {before.autopan, autopan};
    call.mono = {before.mono, mono};
    call.panning = before.autopan > 0.0f || autopan > 0.0f;
    call.panCos = std::cos((pan0 + 1.0) * kQuarterPi);
    call.panSin = std::sin((pan0 + 1.0) * kQuarterPi);
    call.stepCos = std::cos(angleStep);
    call.stepSin = std::sin(angleStep);
    const float peak = process(left, right, call);

    display = std::clamp(3.0f * std::sqrt(energy), 0.0f, 1.0f);
    quiet = peak > kSilence ? 0 : std::min(quiet + count, kQuietCap);
}

namespace
{
constexpr int kSpan = 32; // samples per pass; longer calls run in several passes

// The taps of the 4-point Catmull-Rom reads of one channel.
struct Taps
{
    float a[kSpan], b[kSpan], c[kSpan], e[kSpan];
};
} // namespace

// The sample loop, pass by pass. Within a pass the samples go in runs short enough that no read
// reaches a slot written in the same run (a read at delay d touches slots from floor(d) - 2 behind
// its own write index on), so each run reads both lines for all its samples first, then runs the
// two feedback filters sample by sample, then the saturator for all samples at once (on doubles,
// several lanes at a time), then writes: the same values a sample-by-sample loop reads and writes.
// The echoes are added to the output after each pass. Returns the call's peak written magnitude.
CSKL_CPU_CLONES float EchoState::process(float* left, float* right, const Call& call)
{
    const int count = call.count;
    Channel& l = channels[0];
    Channel& r = channels[1];
    float* ringLeft = l.line.samples.data();
    float* ringRight = r.line.samples.data();
    const int mask = l.line.mask; // both lines have the same length and write index
    const int size = mask + 1;
    int write = l.line.write;
    float lowLeft = l.lowPass, lowRight = r.lowPass, highLeft = l.highPass, highRight = r.highPass;
    const float lowCoefficient = lowPassCoefficient;
    const float highCoefficientLeft = l.highPassCoefficient, highCoefficientRight = r.highPassCoefficient;
    double inputLeft = l.saturatorInput, inputRight = r.saturatorInput;
    float level = energy;
    double panCos = call.panCos, panSin = call.panSin;
    const float fb = call.feedback;
    constexpr double kDriveDouble = kDrive;
    float peak = 0.0f;

    for (int first = 0; first < count; first += kSpan)
    {
        const int length = std::min(kSpan, count - first);
        float t[kSpan], in[kSpan], ping[kSpan];
        double delay[kSpan];
        double shortest = std::numeric_limits<double>::max(), longest = 0.0;
        for (int j = 0; j < length; ++j)
        {
            const int n = first + j;
            t[j] = static_cast<float>(n) / static_cast<float>(count);
            delay[j] = std::max(4.0, call.startDelay + (call.endDelay - call.startDelay) * static_cast<double>(t[j]));
            shortest = std::min(shortest, delay[j]);
            longest = std::max(longest, delay[j]);
            in[j] = (0.5f * left[n] + 0.5f * right[n]) * levelAt(call.levelStart, call.levelEnd, n, count);
            ping[j] = call.pingPong.at(t[j]);
        }
        // Run length: reads stay behind the run's first write, and (for absurdly low rates) the
        // longest read does not wrap round onto it either.
        int run = std::min(static_cast<double>(length), shortest - 2.0) >= 1.0
                      ? static_cast<int>(std::min(static_cast<double>(length), shortest - 2.0))
                      : 1;
        if (longest + run + 3.0 > static_cast<double>(size))
            run = 1;

        float yLeft[kSpan], yRight[kSpan], cosine[kSpan], sine[kSpan];
        for (int j0 = 0; j0 < length; j0 += run)
        {
            const int j1 = std::min(length, j0 + run);
            const int m = j1 - j0;

            // 1. Both lines at the same fractional positions.
            Taps left4, right4;
            float fraction[kSpan];
            for (int j = j0; j < j1; ++j)
            {
                const auto whole = static_cast<int>(delay[j]); // delay >= 4: truncation is the floor
                const auto part = static_cast<float>(delay[j] - static_cast<double>(whole));
                int i = write + (j - j0) - whole;
                float f = 0.0f;
                if (part > 0.0f)
                {
                    i -= 1;
                    f = 1.0f - part;
                }
                fraction[j] = f;
                const int k = j - j0;
                left4.a[k] = ringLeft[(i - 1) & mask];
                left4.b[k] = ringLeft[i & mask];
                left4.c[k] = ringLeft[(i + 1) & mask];
                left4.e[k] = ringLeft[(i + 2) & mask];
                right4.a[k] = ringRight[(i - 1) & mask];
                right4.b[k] = ringRight[i & mask];
                right4.c[k] = ringRight[(i + 1) & mask];
                right4.e[k] = ringRight[(i + 2) & mask];
            }
            for (int k = 0; k < m; ++k)
            {
                yLeft[j0 + k] = catmullRom(left4.a[k], left4.b[k], left4.c[k], left4.e[k], fraction[j0 + k]);
                yRight[j0 + k] = catmullRom(right4.a[k], right4.b[k], right4.c[k], right4.e[k], fraction[j0 + k]);
            }

            // 2. The feedback filters, the energy and the autopan rotation, sample by sample. The
            // saturator inputs go to `drive` as [previous left, left..., previous right, right...].
            alignas(32) double drive[2 * kSpan + 16];
            drive[0] = inputLeft;
            drive[m + 1] = inputRight;
            for (int j = j0; j < j1; ++j)
            {
                const float yl = yLeft[j], yr = yRight[j], p = ping[j];
                // Ping-pong feeds the input to the left line only and crosses the lines; otherwise
                // each line feeds itself.
                const float uLeft = in[j] + fb * (p * yr + (1.0f - p) * yl);
                const float uRight = (1.0f - p) * in[j] + fb * (p * yl + (1.0f - p) * yr);
                lowLeft += lowCoefficient * (uLeft - lowLeft);
                highLeft += highCoefficientLeft * (lowLeft - highLeft);
                lowRight += lowCoefficient * (uRight - lowRight);
                highRight += highCoefficientRight * (lowRight - highRight);
                drive[1 + (j - j0)] = static_cast<double>(kDrive * (lowLeft - highLeft));
                drive[m + 2 + (j - j0)] = static_cast<double>(kDrive * (lowRight - highRight));

                level += energyCoefficient * ((yl * yl + yr * yr) * 0.5f - level);

                cosine[j] = static_cast<float>(panCos);
                sine[j] = static_cast<float>(panSin);
                if (call.panning)
                {
                    const double nextCos = panCos * call.stepCos - panSin * call.stepSin;
                    panSin = panSin * call.stepCos + panCos * call.stepSin;
                    panCos = nextCos;
                }
            }
            inputLeft = drive[m];
            inputRight = drive[2 * m + 1];

            // 3. The anti-aliased saturator on every input at once: the difference quotient of the
            // tanh integral between each input and the one before, or tanh of their mean where
            // they (nearly) coincide.
            const int entries = 2 * m + 2;
            const int padded = (entries + 10) & ~7; // the quotients below read up to entries + 2
            for (int k = entries; k < padded; ++k)
                drive[k] = 0.0;
            alignas(32) double integral[2 * kSpan + 16];
            for (int k = 0; k < padded; k += 8)
                storeLanes(integral + k, tanhIntegralLanes(loadLanes<DoublesPair>(drive + k)));
            alignas(32) double shaped[2 * kSpan + 16];
            for (int k = 1; k < entries; k += 4)
            {
                const auto x = loadLanes<Doubles>(drive + k);
                const auto before = loadLanes<Doubles>(drive + k - 1);
                const Doubles d = x - before;
                Doubles y = (loadLanes<Doubles>(integral + k) - loadLanes<Doubles>(integral + k - 1)) / d;
                const auto close = absLanes(d) < 0.00001;
                if (anyLane(close))
                    y = selectLanes(close, tanhLanes((x + before) * 0.5), y);
                storeLanes(shaped + k, y / kDriveDouble);
            }

            // 4. Write the lines.
            for (int k = 0; k < m; ++k)
            {
                const auto wl = static_cast<float>(shaped[1 + k]);
                const auto wr = static_cast<float>(shaped[m + 2 + k]);
                ringLeft[(write + k) & mask] = wl;
                ringRight[(write + k) & mask] = wr;
                peak = std::max(peak, std::fabs(wl));
                peak = std::max(peak, std::fabs(wr));
            }
            write = (write + m) & mask;
        }

        // The echoes join the signal.
        for (int j = 0; j < length; ++j)
        {
            const float yl = yLeft[j], yr = yRight[j];
            const float mid = 0.5f * (yl + yr);
            const float p = ping[j];
            const float m = call.mono.at(t[j]);
            float outLeft = 1.3f * p * yl + m * mid;
            float outRight = 1.3f * p * yr + m * mid;
            if (call.panning)
            {
                const float a = call.autopan.at(t[j]);
                outLeft += 1.4142135f * cosine[j] * a * mid;
                outRight += 1.4142135f * sine[j] * a * mid;
            }
            left[first + j] += 0.55f * outLeft;
            right[first + j] += 0.55f * outRight;
        }
    }

    l.line.write = r.line.write = write;
    l.lowPass = lowLeft;
    r.lowPass = lowRight;
    l.highPass = highLeft;
    r.highPass = highRight;
    l.saturatorInput = inputLeft;
    r.saturatorInput = inputRight;
    energy = level;
    return peak;
}

} // namespace pln
