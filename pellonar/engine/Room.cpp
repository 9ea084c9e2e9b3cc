#include "Room.h"

#include "Lanes.h"

#include <algorithm>
#include <cmath>

namespace tvq
{
namespace
{
// Published figures at 29761 Hz.
constexpr std::array<int, 4> kDiffuserLengths{142, 107, 379, 277};
constexpr std::array<float, 4> kDiffuserGains{0.75f, 0.75f, 0.625f, 0.625f};
constexpr std::array<int, 2> kModulatedLengths{672, 908};
constexpr int kExcursion = 16;
constexpr std::array<std::array<int, 3>, 2> kTankLengths{{{4453, 1800, 3720}, {4217, 2656, 3163}}};

// The modulated all-pass carries the published sign inversion of the first decay diffusion.
constexpr float kDecayDiffusion1 = -0.7f;
constexpr float kDecayDiffusion2 = 0.5f;

constexpr double kModulationHz = 0.7;
constexpr double kTwoPi = 2.0 * kPi;

int powerOfTwoAtLeast(int minimum)
{
    int length = 4;
    while (length < minimum)
        length *= 2;
    return length;
}

// The sample written `delay` samples before `now` (delay 0 is the slot `now` writes).
inline float ago(const std::vector<float>& buffer, std::uint32_t mask, std::uint32_t now, std::uint32_t delay)
{
    return buffer[(now - delay) & mask];
}

// All-pass with coefficient g around a line whose output d was read before: v = x - g*d is
// stored at `now`, y = d + g*v.
inline float allPass(std::vector<float>& buffer, std::uint32_t mask, std::uint32_t now, float x, float d, float g)
{
    const float v = x - g * d;
    buffer[now & mask] = v;
    return d + g * v;
}
} // namespace

const std::array<Room::Tap, Room::kTapsPerSide> Room::kLeftTaps{{
    {1, firstDelay, 266, 1.0f},
    {1, firstDelay, 2974, 1.0f},
    {1, secondAllPass, 1913, -1.0f},
    {1, secondDelay, 1996, 1.0f},
    {0, firstDelay, 1990, -1.0f},
    {0, secondAllPass, 187, -1.0f},
    {0, secondDelay, 1066, -1.0f},
}};

const std::array<Room::Tap, Room::kTapsPerSide> Room::kRightTaps{{
    {0, firstDelay, 353, 1.0f},
    {0, firstDelay, 3627, 1.0f},
    {0, secondAllPass, 1228, -1.0f},
    {0, secondDelay, 2673, 1.0f},
    {1, firstDelay, 2111, -1.0f},
    {1, secondAllPass, 335, -1.0f},
    {1, secondDelay, 121, -1.0f},
}};

void Room::Line::allocate(int longestDelay)
{
    buffer.assign(static_cast<std::size_t>(powerOfTwoAtLeast(longestDelay + 2)), 0.0f);
    mask = static_cast<std::uint32_t>(buffer.size()) - 1;
}

void Room::Line::clear()
{
    std::fill(buffer.begin(), buffer.end(), 0.0f);
}

int Room::scaled(int published) const
{
    return static_cast<int>(std::lround(published * rate / kPublishedRate));
}

void Room::bindTaps(const std::array<Tap, kTapsPerSide>& taps, std::array<TapRead, kTapsPerSide>& reads)
{
    for (std::size_t t = 0; t < taps.size(); ++t)
    {
        const Line& line = halves[static_cast<std::size_t>(taps[t].half)].lines[taps[t].line];
        reads[t] = {line.buffer.data(), line.mask, static_cast<std::uint32_t>(std::max(1, scaled(taps[t].published))),
                    taps[t].sign};
    }
}

void Room::prepare(double sampleRate)
{
    rate = sampleRate;

    inputHighPass = Biquad::highPass(150.0, 0.7, rate);
    predelaySamples = std::max(1, static_cast<int>(std::lround(0.008 * rate)));
    predelay.allocate(predelaySamples);
    bandwidthCoefficient = onePoleCoefficient(6500.0, rate);

    for (std::size_t k = 0; k < diffusers.size(); ++k)
    {
        diffuserDelays[k] = std::max(1, scaled(kDiffuserLengths[k]));
        diffusers[k].allocate(diffuserDelays[k]);
    }

    excursion = static_cast<float>(scaled(kExcursion));
    for (std::size_t h = 0; h < halves.size(); ++h)
    {
        Half& half = halves[h];
        half.modulatedDelay = std::max(1, scaled(kModulatedLengths[h]));
        half.modulated.allocate(half.modulatedDelay + static_cast<int>(excursion) + 2);
        for (std::size_t i = 0; i < half.lines.size(); ++i)
        {
            half.lengths[i] = std::max(1, scaled(kTankLengths[h][i]));
            half.lines[i].allocate(half.lengths[i]);
        }
    }
    dampingCoefficient = onePoleCoefficient(4500.0, rate);

    bindTaps(kLeftTaps, leftTaps);
    bindTaps(kRightTaps, rightTaps);

    modulationStep = kTwoPi * kModulationHz / rate;
    stepCosine = std::cos(modulationStep);
    stepSine = std::sin(modulationStep);
    decayCoefficient = timeCoefficient(0.05, rate);
    for (Biquad& highPass : outputHighPass)
        highPass = Biquad::highPass(120.0, 0.7, rate);

    reset();
}

void Room::reset()
{
    inputHighPass.clear();
    predelay.clear();
    bandwidthState = 0.0f;
    for (Line& line : diffusers)
        line.clear();
    for (Half& half : halves)
    {
        half.modulated.clear();
        for (Line& line : half.lines)
            line.clear();
        half.damping = 0.0f;
    }
    for (Biquad& highPass : outputHighPass)
        highPass.clear();
    modulationPhase = 0.0;
    modulationSine = 0.0;
    modulationCosine = 1.0;
    decay = decayTarget;
    now = 0;
}

float Room::readTaps(const std::array<TapRead, kTapsPerSide>& reads, std::uint32_t t) const
{
    // The published signs, + + - + - - - on both sides, written out: a sign of -1 times a value
    // is that value negated exactly, so this is the same sum.
    const auto tap = [&](std::size_t k) { return reads[k].buffer[(t - reads[k].offset) & reads[k].mask]; };
    float sum = 0.0f + tap(0);
    sum += tap(1);
    sum -= tap(2);
    sum += tap(3);
    sum -= tap(4);
    sum -= tap(5);
    sum -= tap(6);
    return sum;
}

TVQ_INLINE float Room::runHalf(Half& half, float x, float modulation, std::uint32_t t)
{
    // The modulated all-pass, read between two samples.
    const float delay = static_cast<float>(half.modulatedDelay) + excursion * modulation;
    const auto whole = static_cast<std::uint32_t>(static_cast<int>(delay));
    const float fraction = delay - static_cast<float>(static_cast<int>(delay));
    Line& modulated = half.modulated;
    const float a = ago(modulated.buffer, modulated.mask, t, whole);
    const float b = ago(modulated.buffer, modulated.mask, t, whole + 1);
    x = allPass(modulated.buffer, modulated.mask, t, x, a + (b - a) * fraction, kDecayDiffusion1);

    Line& first = half.lines[firstDelay];
    const float delayedFirst = ago(first.buffer, first.mask, t, static_cast<std::uint32_t>(half.lengths[firstDelay]));
    first.buffer[t & first.mask] = x;

    half.damping += dampingCoefficient * (delayedFirst - half.damping);
    x = half.damping * decay;

    Line& allPassLine = half.lines[secondAllPass];
    x = allPass(allPassLine.buffer, allPassLine.mask, t, x,
                ago(allPassLine.buffer, allPassLine.mask, t, static_cast<std::uint32_t>(half.lengths[secondAllPass])),
                kDecayDiffusion2);

    Line& second = half.lines[secondDelay];
    second.buffer[t & second.mask] = x;
    return x;
}
void Room::process(const float* input, float* left, float* right, int count)
{
    // The 0.7 Hz sine and cosine: taken exactly every kExactEvery samples, turned by the phase
    // step in between (which stays within a few 1e-16 of the exact values).
    double sine = modulationSine;
    double cosine = modulationCosine;

    Half& h0 = halves[0];
    Half& h1 = halves[1];
    const auto second0 = static_cast<std::uint32_t>(h0.lengths[secondDelay]);
    const auto second1 = static_cast<std::uint32_t>(h1.lengths[secondDelay]);
    const auto predelayAgo = static_cast<std::uint32_t>(predelaySamples);

    for (int n = 0; n < count; ++n)
    {
        const std::uint32_t t = now;

        // Taps read what the lines held before this sample: tap k is the value written k samples ago.
        const float wetLeft = readTaps(leftTaps, t);
        const float wetRight = readTaps(rightTaps, t);

        // Figure-eight: each half takes the other half's last delay output.
        const float fromFirst = ago(h0.lines[secondDelay].buffer, h0.lines[secondDelay].mask, t, second0);
        const float fromSecond = ago(h1.lines[secondDelay].buffer, h1.lines[secondDelay].mask, t, second1);

        float x = inputHighPass.process(input[n]);
        predelay.buffer[t & predelay.mask] = x;
        x = ago(predelay.buffer, predelay.mask, t, predelayAgo);
        bandwidthState += bandwidthCoefficient * (x - bandwidthState);
        x = bandwidthState;
        for (std::size_t k = 0; k < diffusers.size(); ++k)
        {
            Line& line = diffusers[k];
            x = allPass(line.buffer, line.mask, t, x, ago(line.buffer, line.mask, t, static_cast<std::uint32_t>(diffuserDelays[k])),
                        kDiffuserGains[k]);
        }

        decay += decayCoefficient * (decayTarget - decay);

        if (t % kExactEvery == 0)
        {
            sine = std::sin(modulationPhase);
            cosine = std::cos(modulationPhase);
        }
        const auto sineNow = static_cast<float>(sine);
        const auto cosineNow = static_cast<float>(cosine);
        const double turnedSine = sine * stepCosine + cosine * stepSine;
        cosine = cosine * stepCosine - sine * stepSine;
        sine = turnedSine;
        modulationPhase += modulationStep;
        if (modulationPhase >= kTwoPi)
            modulationPhase -= kTwoPi;

        runHalf(h0, x + decay * fromSecond, sineNow, t);
        runHalf(h1, x + decay * fromFirst, cosineNow, t);

        left[n] = outputHighPass[0].process(wetLeft);
        right[n] = outputHighPass[1].process(wetRight);
        now = t + 1;
    }
    modulationSine = sine;
    modulationCosine = cosine;
}

} // namespace tvq
