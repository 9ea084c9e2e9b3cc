#include "EchoModule.h"

#include "CatmullRom.h"
#include "Law.h"
#include "Moment.h"
#include "Settings.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>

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

// Where both lines are read this sample (they share length and write index): the index of the
// sample at f = 0 and the Catmull-Rom fraction. The delay stays in double until it is split, so a
// 4-second line keeps sub-sample precision.
struct ReadPoint
{
    int index;
    float fraction;
};

ReadPoint readPoint(int write, double delay)
{
    const auto whole = static_cast<int>(delay); // delay >= 4: truncation is the floor
    const auto fraction = static_cast<float>(delay - static_cast<double>(whole));
    int i = write - whole;
    float f = 0.0f;
    if (fraction > 0.0f)
    {
        i -= 1;
        f = 1.0f - fraction;
    }
    return {i, f};
}

float readLine(const DelayLine& line, ReadPoint at)
{
    const float* x = line.samples.data();
    const int mask = line.mask;
    const int i = at.index;
    return catmullRom(x[(i - 1) & mask], x[i & mask], x[(i + 1) & mask], x[(i + 2) & mask], at.fraction);
}

struct ModeWeights
{
    float pingPong, autopan, mono;
};

ModeWeights modeTargets(int echoStereo)
{
    return {echoStereo < 1 ? 1.0f : 0.0f, echoStereo == 1 ? 1.0f : 0.0f, echoStereo > 1 ? 1.0f : 0.0f};
}
} // namespace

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
        channel.saturator.reset();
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

    const double startDelay = delayOld + wobbleOld;
    const double endDelay = delayNew + wobbleNew;
    const bool panning = before.autopan > 0.0f || autopan > 0.0f;
    // The autopan angle (q + 1)*pi/4 moves linearly over the call, so its cosine and sine follow
    // from a rotation by a fixed step per sample instead of a sine-cosine pair each sample.
    constexpr double kQuarterPi = std::numbers::pi / 4.0;
    const double angleStep = (static_cast<double>(pan1) - pan0) / count * kQuarterPi;
    const double stepCos = std::cos(angleStep), stepSin = std::sin(angleStep);
    double panCos = std::cos((pan0 + 1.0) * kQuarterPi), panSin = std::sin((pan0 + 1.0) * kQuarterPi);
    Channel& l = channels[0];
    Channel& rc = channels[1];
    float peak = 0.0f;
    for (int n = 0; n < count; ++n)
    {
        const float t = static_cast<float>(n) / static_cast<float>(count);
        const double d = std::max(4.0, startDelay + (endDelay - startDelay) * static_cast<double>(t));
        const ReadPoint at = readPoint(l.line.write, d);
        const float yL = readLine(l.line, at);
        const float yR = readLine(rc.line, at);

        const float in = (0.5f * left[n] + 0.5f * right[n]) * levelAt(levelStart, levelEnd, n, count);
        const float p = before.pingPong + (pingPong - before.pingPong) * t;
        // Ping-pong feeds the input to the left line only and crosses the lines; otherwise each
        // line feeds itself.
        const float u[2] = {in + feedback * (p * yR + (1.0f - p) * yL),
                            (1.0f - p) * in + feedback * (p * yL + (1.0f - p) * yR)};
        for (std::size_t c = 0; c < 2; ++c)
        {
            Channel& ch = channels[c];
            ch.lowPass += lowPassCoefficient * (u[c] - ch.lowPass);
            ch.highPass += ch.highPassCoefficient * (ch.lowPass - ch.highPass);
            const auto written = static_cast<float>(ch.saturator.process(kDrive * (ch.lowPass - ch.highPass)) / kDrive);
            ch.line.push(written);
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
            outLeft += 1.4142135f * static_cast<float>(panCos) * a * mid;
            outRight += 1.4142135f * static_cast<float>(panSin) * a * mid;
            const double nextCos = panCos * stepCos - panSin * stepSin;
            panSin = panSin * stepCos + panCos * stepSin;
            panCos = nextCos;
        }
        left[n] += 0.55f * outLeft;
        right[n] += 0.55f * outRight;
    }

    display = std::clamp(3.0f * std::sqrt(energy), 0.0f, 1.0f);
    quiet = peak > kSilence ? 0 : std::min(quiet + count, kQuietCap);
}

} // namespace pln
