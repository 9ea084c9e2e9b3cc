#include "SpaceModule.h"

#include "Moment.h"
#include "Settings.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace pln
{
namespace
{
struct Kind
{
    float size, predelayMs, dampHz, inner;
};
// Box, Chamber, Plate.
constexpr Kind kKindPlates[SpaceState::kKinds] = {
    {0.075f, 0.3f, 5200.0f, 0.0f},
    {0.32f, 1.5f, 6500.0f, 0.0f},
    {1.0f, 2.0f, 8500.0f, 0.5f},
};

// Early-reflection taps in milliseconds and their weights.
constexpr float kBoxLeftMs[SpaceState::kTaps] = {0.7f, 1.6f, 2.4f, 3.5f};
constexpr float kBoxRightMs[SpaceState::kTaps] = {1.1f, 1.9f, 2.9f, 4.1f};
constexpr float kChamberLeftMs[SpaceState::kTaps] = {3.1f, 7.9f, 13.3f, 19.7f};
constexpr float kChamberRightMs[SpaceState::kTaps] = {4.6f, 10.2f, 16.1f, 23.4f};
constexpr float kTapWeights[SpaceState::kTaps] = {0.8f, 0.6f, 0.45f, 0.3f};

// Line modulation rates in Hz, lines 0..7.
constexpr double kModulationHz[Plate::kLines] = {0.504, 0.632, 0.728, 0.8, 0.856, 0.952, 1.048, 1.144};

constexpr float kKindGlideSeconds = 0.08f;
constexpr float kSleepEnergy = 1e-10f;

int tapSamples(float ms, double sampleRate)
{
    return std::max(1, static_cast<int>(ms * 0.001 * sampleRate));
}

int kindOf(int spaceType)
{
    return spaceType < 1 ? SpaceState::kBox : (spaceType == 1 ? SpaceState::kChamber : SpaceState::kPlate);
}
} // namespace

void SpaceState::prepare(double rate)
{
    sampleRate = rate;

    int longest = 0;
    for (int i = 0; i < kTaps; ++i)
    {
        const auto k = static_cast<std::size_t>(i);
        boxLeft[k] = tapSamples(kBoxLeftMs[i], rate);
        boxRight[k] = tapSamples(kBoxRightMs[i], rate);
        chamberLeft[k] = tapSamples(kChamberLeftMs[i], rate);
        chamberRight[k] = tapSamples(kChamberRightMs[i], rate);
        longest = std::max({longest, boxLeft[k], boxRight[k], chamberLeft[k], chamberRight[k]});
    }
    int length = 4;
    while (length < longest + 12)
        length *= 2;
    early.prepare(length);

    roomHighPass = static_cast<float>(poleHz(120.0, rate));
    plateHighPass = static_cast<float>(poleHz(150.0, rate));
    energyCoefficient = static_cast<float>(poleSeconds(0.05, rate));

    for (int kind = 0; kind < kKinds; ++kind)
    {
        const Kind& k = kKindPlates[kind];
        plates[static_cast<std::size_t>(kind)].prepare(rate, k.size, k.predelayMs, k.dampHz, k.inner);
    }

    reset();
}

void SpaceState::reset()
{
    clearRunningState();
    asleep = true;
}

void SpaceState::clearRunningState()
{
    early.clear();
    roomHighPassState = 0.0f;
    plateHighPassState = 0.0f;
    for (Plate& plate : plates)
        plate.reset();
    display = 0.0f;
    energy = 0.0f;
    weights = {-1.0f, 0.0f, 0.0f};
}

float SpaceState::readEarly(int tap) const
{
    // Read at the write index after the write minus the tap: a tap of 1 is the sample just written.
    return early.ago(tap - 1);
}

void SpaceState::setDecay(int kind, float rt)
{
    Plate& plate = plates[static_cast<std::size_t>(kind)];
    for (int i = 0; i < Plate::kLines; ++i)
        plate.gain[static_cast<std::size_t>(i)] =
            static_cast<float>(std::pow(10.0, -3.0 * plate.lineLength(i) / (rt * sampleRate)));
    plate.dampMix = kind == kBox ? 1.0f : std::clamp(0.8f / rt, 0.05f, 1.0f);
}

void SpaceState::moveModulation(int kind, double seconds, float kaputt, int count)
{
    Plate& plate = plates[static_cast<std::size_t>(kind)];
    const float size = plate.size();
    float depthMs = 0.0f, wanderMs = 0.0f;
    switch (kind)
    {
    case kBox:
        depthMs = (0.15f + 1.5f * kaputt) * size;
        wanderMs = 2.0f * kaputt;
        break;
    case kChamber:
        depthMs = (0.4f + 2.0f * kaputt) * size;
        wanderMs = 3.0f * kaputt;
        break;
    default:
        depthMs = (0.5f + 2.5f * kaputt) * size;
        wanderMs = 5.0f * kaputt;
        break;
    }
    const double twoPi = 2.0 * std::numbers::pi;
    const double wander = std::sin(twoPi * 0.3 * seconds) * wanderMs;
    const float maxStep = 0.05f * static_cast<float>(count);
    for (int i = 0; i < Plate::kLines; ++i)
    {
        const auto k = static_cast<std::size_t>(i);
        const double targetMs = std::sin(twoPi * kModulationHz[i] * seconds + 0.83 * i) * depthMs + wander;
        const auto target = static_cast<float>(targetMs * 0.001 * sampleRate);
        plate.modOld[k] = plate.modNew[k];
        plate.modNew[k] = moveToward(plate.modNew[k], target, maxStep);
    }
}

void SpaceState::run(const Settings& settings, float* left, float* right, int count, const Moment& moment,
                     float levelStart, float levelEnd)
{
    // Off only once the tail has died away as well.
    if (levelsOff(levelStart, levelEnd) && energy < kSleepEnergy)
    {
        if (fallAsleep())
            clearRunningState();
        return;
    }
    asleep = false;

    // Kind weights: a new kind crossfades in over 80 ms; a kind runs while its weight is above 0
    // before or after this call's glide.
    const int chosen = kindOf(settings.spaceType);
    std::array<float, kKinds> before{};
    std::array<float, kKinds> after{};
    if (weights[0] < 0.0f)
        for (int kind = 0; kind < kKinds; ++kind)
            weights[static_cast<std::size_t>(kind)] = kind == chosen ? 1.0f : 0.0f;
    const float maxStep = static_cast<float>(count / (kKindGlideSeconds * sampleRate));
    std::array<bool, kKinds> active{};
    for (int kind = 0; kind < kKinds; ++kind)
    {
        const auto k = static_cast<std::size_t>(kind);
        before[k] = weights[k];
        weights[k] = moveToward(weights[k], kind == chosen ? 1.0f : 0.0f, maxStep);
        after[k] = weights[k];
        active[k] = before[k] > 0.0f || after[k] > 0.0f;
    }

    const float kaputt = moment.kaputt;
    const float size = std::clamp(settings.spaceSize, 0.0f, 1.0f);
    const float rt = std::max(0.1f, 0.1f * std::pow(60.0f, size) * (1.0f + 0.8f * kaputt));
    for (int kind = 0; kind < kKinds; ++kind)
        if (active[static_cast<std::size_t>(kind)])
        {
            setDecay(kind, rt);
            moveModulation(kind, moment.seconds, kaputt, count);
        }

    const float mix = settings.spaceMix;
    const bool earlyRuns = active[kBox] || active[kChamber];
    const auto early4 = [this](const std::array<int, kTaps>& taps) {
        float sum = 0.0f;
        for (int i = 0; i < kTaps; ++i)
            sum += kTapWeights[i] * readEarly(taps[static_cast<std::size_t>(i)]);
        return sum;
    };
    for (int n = 0; n < count; ++n)
    {
        const float t = static_cast<float>(n) / static_cast<float>(count);
        const float in = (left[n] + right[n]) * 0.5f * levelAt(levelStart, levelEnd, n, count);
        roomHighPassState += roomHighPass * (in - roomHighPassState);
        const float x = in - roomHighPassState;

        if (earlyRuns)
            early.push(x);

        float wetLeft = 0.0f, wetRight = 0.0f;
        if (active[kBox])
        {
            const float w = before[kBox] + (after[kBox] - before[kBox]) * t;
            float plateLeft = 0.0f, plateRight = 0.0f;
            plates[kBox].process(x, t, plateLeft, plateRight);
            wetLeft += 0.6f * w * (0.8f * early4(boxLeft) + plateLeft);
            wetRight += 0.6f * w * (0.8f * early4(boxRight) + plateRight);
        }
        if (active[kChamber])
        {
            const float w = before[kChamber] + (after[kChamber] - before[kChamber]) * t;
            float plateLeft = 0.0f, plateRight = 0.0f;
            plates[kChamber].process(x, t, plateLeft, plateRight);
            wetLeft += 0.55f * w * (0.55f * early4(chamberLeft) + plateLeft);
            wetRight += 0.55f * w * (0.55f * early4(chamberRight) + plateRight);
        }
        if (active[kPlate])
        {
            const float w = before[kPlate] + (after[kPlate] - before[kPlate]) * t;
            plateHighPassState += plateHighPass * (in - plateHighPassState);
            float plateLeft = 0.0f, plateRight = 0.0f;
            plates[kPlate].process(in - plateHighPassState, t, plateLeft, plateRight);
            wetLeft += 0.33f * w * plateLeft;
            wetRight += 0.33f * w * plateRight;
        }

        energy += energyCoefficient * ((wetLeft * wetLeft + wetRight * wetRight) * 0.5f - energy);
        left[n] += mix * wetLeft;
        right[n] += mix * wetRight;
    }

    display = std::clamp(3.0f * std::sqrt(energy) * (mix + 0.3f), 0.0f, 1.0f);
}

} // namespace pln
