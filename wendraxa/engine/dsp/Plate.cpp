/*
 * Sends a mono mix of each stereo sample through a pre-delay, a one-pole lowpass and four
 * allpasses in series into two tanks, each fed by the other's last output. The outputs are sums of
 * taps read inside the tanks, and their average, pitched up an octave, returns to the pre-delay on
 * the next sample. prepare has to run before process, since it sizes the lines and places the
 * taps; setTime and setFog leave the tail in the lines untouched.
 */
#include "Plate.h"

#include <algorithm>
#include <cmath>

namespace wnd::dsp
{

namespace
{
constexpr double kReferenceRate = 29761.0;
constexpr double kTwoPi = 2.0 * M_PI;

// An allpass as the input diffusers and the tank's second allpass use it.
float diffuse(Plate::Allpass& allpass, float input, float g) noexcept
{
    const float y = allpass.line.tap(allpass.delay);
    const float v = input + g * y;
    allpass.line.write(v);
    return y - g * v;
}

// A delay line read at its length behind the advanced write position.
float delayed(Plate::Line& line, int length, float input) noexcept
{
    // The write comes first, so tap(1) is the input just stored and a length of n delays by n - 1
    // samples, unlike diffuse, which reads before it writes.
    line.write(input);
    return line.tap(length);
}
} // namespace

int Plate::scaled(int referenceLength) const noexcept
{
    return std::max(1, static_cast<int>(std::llround(referenceLength * sampleRate / kReferenceRate)));
}

int Plate::tapOf(int reference, const Line& line) const noexcept
{
    return std::clamp(scaled(reference), 1, line.size() - 1);
}

void Plate::prepare(double rate)
{
    sampleRate = rate > 0.0 ? rate : 48000.0;
    const int whole = static_cast<int>(0.2 * sampleRate);
    predelayLine.resize(whole < 1 ? 2 : whole + 2);
    // At 48 kHz this gives 1924 slots; process sweeps its heads over size - 3 = 1921 samples and
    // its interpolation reaches as far as tap(1923), the last one.
    shimmerLine.resize(std::max(-2, static_cast<int>(0.04 * sampleRate)) + 4);

    const int diffuserLengths[4] = {142, 107, 379, 277};
    for (size_t i = 0; i < diffusers.size(); ++i)
    {
        diffusers[i].delay = scaled(diffuserLengths[i]);
        diffusers[i].line.resize(std::max(2, diffusers[i].delay + 1));
    }

    excursion = scaled(16);
    const auto buildTank = [this](Tank& tank, int modulated, int delay1, int allpass, int delay2)
    {
        tank.modulated.delay = scaled(modulated);
        // Room for the base delay plus the full excursion, and for the neighbouring sample that
        // runTank interpolates with.
        tank.modulated.line.resize(excursion + tank.modulated.delay + 3);
        tank.delay1Length = scaled(delay1);
        tank.delay1.resize(std::max(2, tank.delay1Length + 1));
        tank.allpass.delay = scaled(allpass);
        tank.allpass.line.resize(std::max(2, tank.allpass.delay + 1));
        tank.delay2Length = scaled(delay2);
        tank.delay2.resize(std::max(2, tank.delay2Length + 1));
    };
    buildTank(tankA, 672, 4453, 1800, 3720);
    buildTank(tankB, 908, 4217, 2656, 3163);

    // Filled by position, so the order must match the members of Taps: seven for the left output,
    // then seven for the right. The tank lines must already have their size, because tapOf clamps
    // to it.
    taps = {tapOf(266, tankB.delay1),   tapOf(2974, tankB.delay1), tapOf(1913, tankB.allpass.line), tapOf(1996, tankB.delay2),
            tapOf(1990, tankA.delay1),  tapOf(187, tankA.allpass.line), tapOf(1066, tankA.delay2),
            tapOf(353, tankA.delay1),   tapOf(3627, tankA.delay1), tapOf(1228, tankA.allpass.line), tapOf(2673, tankA.delay2),
            tapOf(2111, tankB.delay1),  tapOf(335, tankB.allpass.line), tapOf(121, tankB.delay2)};

    // The values setTime(4) would compute; roomTime is set to match, so a following setTime(4) can
    // return early.
    decay = 0.7340912f;
    decayDiffusion = 0.5f;
    roomTime = 4.0f;
    followerCoefficient = static_cast<float>(std::exp(-3.0 / (4.0 * sampleRate)));
    lfoIncrement = kTwoPi * 0.9 / sampleRate;
    shimmerIncrement = 1.0 / (shimmerLine.size() - 3);
    predelay = std::clamp(static_cast<int>(std::llround(0.02 * sampleRate)), 1, predelayLine.size() - 2);
    clear();
}

void Plate::setTime(float seconds) noexcept
{
    if (seconds == roomTime)
        return;
    roomTime = seconds;
    // A round through both tanks takes about 0.72 s and applies decay four times, so the level
    // falls by roughly 60 dB in the given seconds: 4 s gives 0.734, 1 s gives 0.29. The cap,
    // reached at about 40 s, keeps the loop gain below one.
    decay = std::min(static_cast<float>(std::pow(10.0, -0.537 / seconds)), 0.97f);
    decayDiffusion = std::clamp(decay + 0.15f, 0.25f, 0.5f);
    followerCoefficient = static_cast<float>(std::exp(-3.0 / (sampleRate * seconds)));
}

void Plate::setFog(float f) noexcept
{
    predelay = std::clamp(static_cast<int>(std::llround(sampleRate * (0.1 * f + 0.02))), 1, predelayLine.size() - 2);
    shimmerAmount = std::clamp(0.55f * f, 0.0f, 0.8f);
}

void Plate::clear() noexcept
{
    const auto zero = [](Line& line)
    {
        std::fill(line.data.begin(), line.data.end(), 0.0f);
        line.position = 0;
    };
    zero(predelayLine);
    zero(shimmerLine);
    for (auto& d : diffusers)
        zero(d.line);
    for (Tank* tank : {&tankA, &tankB})
    {
        zero(tank->modulated.line);
        zero(tank->delay1);
        zero(tank->allpass.line);
        zero(tank->delay2);
    }
    bandwidth = dampA = dampB = feedbackA = feedbackB = 0.0f;
    shimmerFeedback = follower = 0.0f;
    lfoPhaseA = lfoPhaseB = shimmerPhase = 0.0;
}

float Plate::runTank(Tank& tank, float input, float modulation, float& damp) noexcept
{
    // An allpass with the signs of diffuse turned round; it reads between samples i and i + 1, so
    // the moving delay does not jump in whole samples.
    const double d = tank.modulated.delay + static_cast<double>(modulation);
    const int i = static_cast<int>(d);
    const float s0 = tank.modulated.line.tap(i);
    const float y = s0 + (tank.modulated.line.tap(i + 1) - s0) * static_cast<float>(d - i);
    const float v = input - 0.7f * y;
    tank.modulated.line.write(v);
    const float spread = y + 0.7f * v;

    const float read = delayed(tank.delay1, tank.delay1Length, spread);
    damp = damp + 0.85f * (read - damp);
    const float diffused = diffuse(tank.allpass, damp * decay, decayDiffusion);
    return delayed(tank.delay2, tank.delay2Length, diffused) * decay;
}

void Plate::process(float inL, float inR, float& outL, float& outR) noexcept
{
    // Jumps to a new peak at once and falls to about 5 % of it over the room time; it bounds the
    // shimmer below.
    follower = std::max({follower * followerCoefficient, std::fabs(inL), std::fabs(inR)});

    predelayLine.write((inL + inR) * 0.5f + shimmerFeedback);
    bandwidth = bandwidth + 0.8f * (predelayLine.tap(predelay) - bandwidth);

    static constexpr float kDiffusion[4] = {0.75f, 0.75f, 0.625f, 0.625f};
    float diffused = bandwidth;
    for (size_t i = 0; i < diffusers.size(); ++i)
        diffused = diffuse(diffusers[i], diffused, kDiffusion[i]);

    lfoPhaseA += lfoIncrement;
    lfoPhaseB += 1.23 * lfoIncrement;
    if (lfoPhaseA > kTwoPi)
        lfoPhaseA -= kTwoPi;
    if (lfoPhaseB > kTwoPi)
        lfoPhaseB -= kTwoPi;
    // Maps the sine to 0..excursion, so the delay only grows from its base and stays inside the
    // line.
    const auto modA = static_cast<float>((0.5 * std::sin(lfoPhaseA) + 0.5) * excursion);
    const auto modB = static_cast<float>((0.5 * std::cos(lfoPhaseB) + 0.5) * excursion);

    // Tank B must get A's output from the previous sample, just as A gets B's, or the two halves
    // would be fed differently.
    const float previousA = feedbackA;
    feedbackA = runTank(tankA, diffused + feedbackB, modA, dampA);
    feedbackB = runTank(tankB, diffused + previousA, modB, dampB);

    const auto& t = taps;
    const float left = 0.6f * (tankB.delay1.tap(t.bDelay266) + tankB.delay1.tap(t.bDelay2974) - tankB.allpass.line.tap(t.bAllpass1913)
                               + tankB.delay2.tap(t.bDelay2_1996) - tankA.delay1.tap(t.aDelay1990)
                               - tankA.allpass.line.tap(t.aAllpass187) - tankA.delay2.tap(t.aDelay2_1066));
    const float right = 0.6f * (tankA.delay1.tap(t.aDelay353) + tankA.delay1.tap(t.aDelay3627) - tankA.allpass.line.tap(t.aAllpass1228)
                                + tankA.delay2.tap(t.aDelay2_2673) - tankB.delay1.tap(t.bDelay2111)
                                - tankB.allpass.line.tap(t.bAllpass335) - tankB.delay2.tap(t.bDelay2_121));

    // Octave-up shimmer: two read heads sweep their delay down one sample per sample, so they
    // read at twice the written speed; their windows crossfade the jumps away.
    shimmerLine.write(0.5f * (left + right));
    if (shimmerAmount > 0.0f)
    {
        shimmerPhase += shimmerIncrement;
        if (shimmerPhase >= 1.0)
            shimmerPhase -= 1.0;
        const double n = shimmerLine.size() - 3;
        double sum = 0.0;
        for (double q : {shimmerPhase, std::fmod(shimmerPhase + 0.5, 1.0)})
        {
            // The heads are half a cycle apart, so their squared-sine weights add up to 1, and a
            // head's weight is 0 where its delay jumps from 1 back to n + 1.
            const double w = std::pow(std::sin(M_PI * q), 2.0);
            const double d = n * (1.0 - q) + 1.0;
            const int i = static_cast<int>(d);
            const double s0 = shimmerLine.tap(i);
            sum += w * (s0 + (shimmerLine.tap(i + 1) - s0) * (d - i));
        }
        const float a = 0.3f * follower;
        // tanh keeps the feedback within 0.3 of the input's recent peak, so the shimmer fades once
        // the input stops. The drive shrinks for long decays (0.96 gives a factor of 0.16), and
        // the threshold avoids dividing by a value near zero.
        shimmerFeedback = a > 0.000001f
                              ? a * std::tanh(static_cast<float>(sum) * std::min(4.0f * (1.0f - decay), 1.0f) * 0.8f * shimmerAmount / a)
                              : 0.0f;
    }
    else
    {
        shimmerFeedback = 0.0f;
    }

    outL = left;
    outR = right;
}

} // namespace wnd::dsp
