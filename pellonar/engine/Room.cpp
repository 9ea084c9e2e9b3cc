#include "Room.h"

#include "WideLanes.h"

#include <algorithm>
#include <cmath>
#include <cstring>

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
    const int size = powerOfTwoAtLeast(longestDelay + 2);
    buffer.assign(static_cast<std::size_t>(size + kMaxPass), 0.0f);
    mask = static_cast<std::uint32_t>(size) - 1;
}

void Room::Line::write(std::uint32_t t, const float* values, int count)
{
    const auto size = static_cast<int>(mask) + 1;
    const auto slot = static_cast<int>(t & mask);
    const int straight = std::min(count, size - slot);
    std::memcpy(buffer.data() + slot, values, sizeof(float) * static_cast<std::size_t>(straight));
    std::memcpy(buffer.data(), values + straight, sizeof(float) * static_cast<std::size_t>(count - straight));
    if (slot < kMaxPass || straight < count)
        std::memcpy(buffer.data() + size, buffer.data(), sizeof(float) * kMaxPass);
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

namespace narrow
{
#include "RoomStages.inc"
} // namespace narrow

#if TVQ_WIDE_LANES
#pragma GCC push_options
#pragma GCC target("arch=x86-64-v3")
namespace wide
{
#include "RoomStages.inc"
} // namespace wide
#pragma GCC pop_options
#endif

namespace
{
#if TVQ_WIDE_LANES
__attribute__((target("default"))) void runPass(Room& room, const float* input, float* left, float* right, int count)
{
    narrow::RoomKernel::run(room, input, left, right, count);
}
__attribute__((target("arch=x86-64-v3"))) void runPass(Room& room, const float* input, float* left, float* right, int count)
{
    if (narrowLanesOnly) [[unlikely]]
        narrow::RoomKernel::run(room, input, left, right, count);
    else
        wide::RoomKernel::run(room, input, left, right, count);
}
#else
void runPass(Room& room, const float* input, float* left, float* right, int count)
{
    narrow::RoomKernel::run(room, input, left, right, count);
}
#endif
} // namespace

void Room::process(const float* input, float* left, float* right, int count)
{
    for (int start = 0; start < count; start += passLength)
        runPass(*this, input + start, left + start, right + start, std::min(passLength, count - start));
}

} // namespace tvq
