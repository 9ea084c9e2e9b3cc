// The room's passes are built once per processor family (see lanes/Targets.h): this file is
// compiled again for each; the parts under the guards only once.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "pellonar/engine/Room.cpp"
#include <hwy/foreach_target.h> // IWYU pragma: keep
#include <hwy/highway.h>

#include "Room.h"
#include "lanes/RingWrites.h"

#include <hwy/cache_control.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#ifndef PELLONAR_ROOM_ONCE
#define PELLONAR_ROOM_ONCE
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

// Blocks shorter than this go one sample at a time: a pass costs more than it saves there.
constexpr int kShortestPass = 8;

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
    const int size = powerOfTwoAtLeast(longestDelay + 2);
    buffer.assign(static_cast<std::size_t>(size + kMaxPass), 0.0f);
    mask = static_cast<std::uint32_t>(size) - 1;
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
        reads[t] = {&line, static_cast<std::uint32_t>(std::max(1, scaled(taps[t].published)))};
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

    // A pass may be as long as the shortest way back any line is read.
    int shortest = kMaxPass;
    shortest = std::min(shortest, predelaySamples);
    for (const int delay : diffuserDelays)
        shortest = std::min(shortest, delay);
    for (const Half& half : halves)
    {
        shortest = std::min(shortest, half.modulatedDelay - static_cast<int>(excursion) - 1);
        for (const int length : half.lengths)
            shortest = std::min(shortest, length);
    }
    for (const auto* reads : {&leftTaps, &rightTaps})
        for (const TapRead& tap : *reads)
            shortest = std::min(shortest, static_cast<int>(tap.offset));
    passLength = std::max(1, shortest);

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
} // namespace tvq
#endif // PELLONAR_ROOM_ONCE

HWY_BEFORE_NAMESPACE();
namespace tvq::HWY_NAMESPACE
{
#include "RoomStages.inc"

// One pass, a vector of samples at a time: sixteen with AVX-512 (about 8 % faster than eight there,
// at no cost in code), eight with AVX2, one in the plain build.
void roomPass(Room& room, const float* input, float* left, float* right, int count)
{
    RoomKernel::run(hn::CappedTag<float, 16>(), room, input, left, right, count);
}
} // namespace tvq::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace tvq
{
HWY_EXPORT(roomPass);

void Room::prefetch(int count) const
{
    // The slots of `samples` samples from `delay` before `now` on, a cache line at a time.
    const auto fetch = [this](const Line& line, int delay, int samples) {
        constexpr int kPerLine = 64 / static_cast<int>(sizeof(float));
        for (int n = 0; n < samples + kPerLine; n += kPerLine)
            hwy::Prefetch(line.buffer.data() + ((now - static_cast<std::uint32_t>(delay) + static_cast<std::uint32_t>(n)) & line.mask));
    };
    for (const auto* reads : {&leftTaps, &rightTaps})
        for (const TapRead& tap : *reads)
            fetch(*tap.line, static_cast<int>(tap.offset), count);
    fetch(predelay, predelaySamples, count);
    fetch(predelay, 0, count);
    for (std::size_t k = 0; k < diffusers.size(); ++k)
    {
        fetch(diffusers[k], diffuserDelays[k], count);
        fetch(diffusers[k], 0, count);
    }
    const int swing = static_cast<int>(excursion) + 1;
    for (const Half& half : halves)
    {
        fetch(half.modulated, half.modulatedDelay + swing, count + 2 * swing);
        fetch(half.modulated, 0, count);
        for (std::size_t i = 0; i < half.lines.size(); ++i)
        {
            fetch(half.lines[i], half.lengths[i], count);
            fetch(half.lines[i], 0, count);
        }
    }
}

void Room::process(const float* input, float* left, float* right, int count)
{
    // A few samples go one at a time; longer stretches in passes.
    if (count < kShortestPass)
    {
        for (int n = 0; n < count; ++n)
            process(input[n], left[n], right[n]);
        return;
    }
    for (int start = 0; start < count; start += passLength)
        HWY_DYNAMIC_DISPATCH(roomPass)(*this, input + start, left + start, right + start, std::min(passLength, count - start));
}

// The same operations one sample at a time.
float Room::readTaps(const std::array<TapRead, kTapsPerSide>& reads, std::uint32_t t) const
{
    // The published signs, + + - + - - - on both sides, written out: a sign of -1 times a value
    // is that value negated exactly, so this is the same sum.
    const auto tap = [&](std::size_t k) { return reads[k].line->ago(t, reads[k].offset); };
    float sum = 0.0f + tap(0);
    sum += tap(1);
    sum -= tap(2);
    sum += tap(3);
    sum -= tap(4);
    sum -= tap(5);
    sum -= tap(6);
    return sum;
}

namespace
{
// All-pass with coefficient g around a line whose output d was read before: v = x - g*d is written
// at `t`, y = d + g*v.
HWY_INLINE float allPass(Room::Line& line, std::uint32_t t, float input, float d, float g)
{
    const float v = input - g * d;
    line.put(t, v);
    return d + g * v;
}
} // namespace

HWY_INLINE float Room::runHalf(Half& half, float x, float modulation, std::uint32_t t)
{
    // The modulated all-pass, read between two samples.
    const float delay = static_cast<float>(half.modulatedDelay) + excursion * modulation;
    const auto whole = static_cast<std::uint32_t>(static_cast<int>(delay));
    const float fraction = delay - static_cast<float>(static_cast<int>(delay));
    Line& modulated = half.modulated;
    const float a = modulated.ago(t, whole);
    const float b = modulated.ago(t, whole + 1);
    x = allPass(modulated, t, x, a + (b - a) * fraction, kDecayDiffusion1);

    Line& first = half.lines[firstDelay];
    const float delayedFirst = first.ago(t, static_cast<std::uint32_t>(half.lengths[firstDelay]));
    first.put(t, x);

    half.damping += dampingCoefficient * (delayedFirst - half.damping);
    x = half.damping * decay;

    Line& allPassLine = half.lines[secondAllPass];
    x = allPass(allPassLine, t, x, allPassLine.ago(t, static_cast<std::uint32_t>(half.lengths[secondAllPass])), kDecayDiffusion2);

    half.lines[secondDelay].put(t, x);
    return x;
}

void Room::process(float input, float& left, float& right)
{
    const std::uint32_t t = now;
    Half& h0 = halves[0];
    Half& h1 = halves[1];

    // Taps read what the lines held before this sample: tap k is the value written k samples ago.
    const float wetLeft = readTaps(leftTaps, t);
    const float wetRight = readTaps(rightTaps, t);

    // Figure-eight: each half takes the other half's last delay output.
    const float fromFirst = h0.lines[secondDelay].ago(t, static_cast<std::uint32_t>(h0.lengths[secondDelay]));
    const float fromSecond = h1.lines[secondDelay].ago(t, static_cast<std::uint32_t>(h1.lengths[secondDelay]));

    float x = inputHighPass.process(input);
    predelay.put(t, x);
    x = predelay.ago(t, static_cast<std::uint32_t>(predelaySamples));
    bandwidthState += bandwidthCoefficient * (x - bandwidthState);
    x = bandwidthState;
    for (std::size_t k = 0; k < diffusers.size(); ++k)
    {
        Line& line = diffusers[k];
        const float d = line.ago(t, static_cast<std::uint32_t>(diffuserDelays[k]));
        const float v = x - kDiffuserGains[k] * d;
        line.put(t, v);
        x = d + kDiffuserGains[k] * v;
    }

    decay += decayCoefficient * (decayTarget - decay);

    // The 0.7 Hz sine and cosine: taken exactly every kExactEvery samples, turned by the phase
    // step in between (which stays within a few 1e-16 of the exact values).
    if (t % kExactEvery == 0)
    {
        modulationSine = std::sin(modulationPhase);
        modulationCosine = std::cos(modulationPhase);
    }
    const auto sineNow = static_cast<float>(modulationSine);
    const auto cosineNow = static_cast<float>(modulationCosine);
    const double turnedSine = modulationSine * stepCosine + modulationCosine * stepSine;
    modulationCosine = modulationCosine * stepCosine - modulationSine * stepSine;
    modulationSine = turnedSine;
    modulationPhase += modulationStep;
    if (modulationPhase >= kTwoPi)
        modulationPhase -= kTwoPi;

    runHalf(h0, x + decay * fromSecond, sineNow, t);
    runHalf(h1, x + decay * fromFirst, cosineNow, t);

    left = outputHighPass[0].process(wetLeft);
    right = outputHighPass[1].process(wetRight);
    now = t + 1;
}

} // namespace tvq
#endif // HWY_ONCE
