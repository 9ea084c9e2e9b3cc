#include "Room.h"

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
    mask = static_cast<int>(buffer.size()) - 1;
    write = 0;
}

void Room::Line::clear()
{
    std::fill(buffer.begin(), buffer.end(), 0.0f);
    write = 0;
}

float Room::Line::delayedLinear(float delay) const
{
    const int whole = static_cast<int>(delay);
    const float fraction = delay - static_cast<float>(whole);
    const float a = delayed(whole);
    const float b = delayed(whole + 1);
    return a + (b - a) * fraction;
}

int Room::scaled(int published) const
{
    return static_cast<int>(std::lround(published * rate / kPublishedRate));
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

    for (std::size_t t = 0; t < kLeftTaps.size(); ++t)
    {
        leftOffsets[t] = std::max(1, scaled(kLeftTaps[t].published));
        rightOffsets[t] = std::max(1, scaled(kRightTaps[t].published));
    }

    modulationStep = kTwoPi * kModulationHz / rate;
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
    decay = decayTarget;
}

float Room::readTaps(const std::array<Tap, kTapsPerSide>& taps, const std::array<int, kTapsPerSide>& offsets) const
{
    float sum = 0.0f;
    for (std::size_t t = 0; t < taps.size(); ++t)
        sum += taps[t].sign * halves[static_cast<std::size_t>(taps[t].half)].lines[taps[t].line].delayed(offsets[t]);
    return sum;
}

float Room::runHalf(Half& half, float x, float modulation)
{
    const float delay = static_cast<float>(half.modulatedDelay) + excursion * modulation;
    x = allPass(half.modulated, x, half.modulated.delayedLinear(delay), kDecayDiffusion1);

    Line& first = half.lines[firstDelay];
    const float delayedFirst = first.delayed(half.lengths[firstDelay]);
    first.push(x);

    half.damping += dampingCoefficient * (delayedFirst - half.damping);
    x = half.damping * decay;

    Line& allPassLine = half.lines[secondAllPass];
    x = allPass(allPassLine, x, allPassLine.delayed(half.lengths[secondAllPass]), kDecayDiffusion2);

    half.lines[secondDelay].push(x);
    return x;
}

void Room::process(float input, float& left, float& right)
{
    // Taps read what the lines held before this sample: tap k is the value written k samples ago.
    const float wetLeft = readTaps(kLeftTaps, leftOffsets);
    const float wetRight = readTaps(kRightTaps, rightOffsets);

    // Figure-eight: each half takes the other half's last delay output.
    const float fromFirst = halves[0].lines[secondDelay].delayed(halves[0].lengths[secondDelay]);
    const float fromSecond = halves[1].lines[secondDelay].delayed(halves[1].lengths[secondDelay]);

    float x = inputHighPass.process(input);
    predelay.push(x);
    x = predelay.delayed(predelaySamples + 1);
    bandwidthState += bandwidthCoefficient * (x - bandwidthState);
    x = bandwidthState;
    for (std::size_t k = 0; k < diffusers.size(); ++k)
        x = allPass(diffusers[k], x, diffusers[k].delayed(diffuserDelays[k]), kDiffuserGains[k]);

    decay += decayCoefficient * (decayTarget - decay);

    const float sine = static_cast<float>(std::sin(modulationPhase));
    const float cosine = static_cast<float>(std::cos(modulationPhase));
    modulationPhase += modulationStep;
    if (modulationPhase >= kTwoPi)
        modulationPhase -= kTwoPi;

    runHalf(halves[0], x + decay * fromSecond, sine);
    runHalf(halves[1], x + decay * fromFirst, cosine);

    left = outputHighPass[0].process(wetLeft);
    right = outputHighPass[1].process(wetRight);
}

} // namespace tvq
