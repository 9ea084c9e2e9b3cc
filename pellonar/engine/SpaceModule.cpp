// The early reflections are built once per processor family (see lanes/Targets.h): the file is
// compiled again for each; the parts inside the guard only once.
// Its AVX-512 build, like the plate's, gains about 2 % over the AVX2 one, so processors with
// AVX-512 run the AVX2 build.
#undef HWY_DISABLED_TARGETS
#define HWY_DISABLED_TARGETS (HWY_SSSE3 | HWY_AVX3 | HWY_AVX3_DL)
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "pellonar/engine/SpaceModule.cpp"
#include <hwy/foreach_target.h> // IWYU pragma: keep
#include <hwy/highway.h>

#include "SpaceModule.h"
#include "ClockSines.h"
#include "LaneSines.h"
#include "lanes/SaturatorLanes.h"
#include "lanes/Targets.h"

#include "Moment.h"
#include "Settings.h"


#include <algorithm>
#include <cmath>
#include <numbers>

#ifndef PELLONAR_SPACE_MODULE_ONCE
#define PELLONAR_SPACE_MODULE_ONCE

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

// The same factors as 2*pi*f*s + 0.83*i, worked out ahead: 2*pi*f per line and 0.83*i.
constexpr double kTwoPi = 2.0 * std::numbers::pi;
constexpr std::array<double, Plate::kLines> kModulationTurn{
    kTwoPi * kModulationHz[0], kTwoPi * kModulationHz[1], kTwoPi * kModulationHz[2], kTwoPi * kModulationHz[3],
    kTwoPi * kModulationHz[4], kTwoPi * kModulationHz[5], kTwoPi * kModulationHz[6], kTwoPi * kModulationHz[7]};
constexpr std::array<double, Plate::kLines> kModulationPhase{0.83 * 0, 0.83 * 1, 0.83 * 2, 0.83 * 3,
                                                             0.83 * 4, 0.83 * 5, 0.83 * 6, 0.83 * 7};
constexpr double kWanderTurn = kTwoPi * 0.3;

constexpr float kKindGlideSeconds = 0.08f;
constexpr float kSleepEnergy = 1e-10f;

// Angles the sines take at once: the eight lines' and the wander's.
constexpr int kSineAngles = 9;
static_assert(std::tuple_size_v<decltype(ClockSines::space)> == Plate::kLines + 1);
} // namespace
} // namespace pln

#endif // PELLONAR_SPACE_MODULE_ONCE

HWY_BEFORE_NAMESPACE();
namespace pln::HWY_NAMESPACE
{
namespace hn = hwy::HWY_NAMESPACE;

namespace
{
// Runs body(d, j) over samples j = 0 .. count - 1: whole vectors, then four and last single lanes,
// so that the arithmetic is written once and a short run still goes mostly in vectors.
template <class Body>
HWY_INLINE void acrossRun(int count, const Body& body)
{
    const hn::ScalableTag<float> d;
    const hn::CappedTag<float, 4> four;
    const hn::CappedTag<float, 1> one;
    const int lanes = static_cast<int>(hn::Lanes(d));
    const int fourLanes = static_cast<int>(hn::Lanes(four));
    int j = 0;
    for (; j + lanes <= count; j += lanes)
        body(d, j);
    if (fourLanes < lanes)
        for (; j + fourLanes <= count; j += fourLanes)
            body(four, j);
    for (; j < count; ++j)
        body(one, j);
}

// The weighted taps 0.8, 0.6, 0.45, 0.3 for the last `count` samples pushed into `early`, each as
// it was read right after its own push: a tap of t samples reads the sample pushed t - 1 samples
// before it (a tap of 1 is the sample itself). Each tap's run of samples lies side by side in the
// ring or runs on into the copy behind it; the taps are added in their order onto zero.
HWY_INLINE void readEarly(const SpaceState::EarlyLine& early, const std::array<int, SpaceState::kTaps>& taps,
                          float* out, int count)
{
    const float* ring = early.samples.data();
    const int first = early.write - count; // where the first of them was pushed, unwrapped
    const float* tap[SpaceState::kTaps];
    for (int i = 0; i < SpaceState::kTaps; ++i)
        tap[i] = ring + ((first + 1 - taps[static_cast<std::size_t>(i)]) & early.mask);
    acrossRun(count, [&](auto d, int j) HWY_ATTR {
        auto sum = hn::Zero(d);
        for (int i = 0; i < SpaceState::kTaps; ++i)
            sum = sum + hn::Set(d, kTapWeights[i]) * hn::LoadU(d, tap[i] + j);
        hn::StoreU(sum, d, out + j);
    });
}
} // namespace

// Each line's feedback gain for the reverb time: 10^(-3 * length / (rt * rate)), with `rtSamples`
// = rt * rate, as exp(ln 10 * exponent) in lanes. The lane exp is within about one unit in the last
// place of a double, far below what a float gain holds, so the gains are the floats std::pow gives
// (SpaceModuleTest checks a sweep).
void spaceDecayGains(const float* length, double rtSamples, float* gain)
{
    constexpr double kLn10 = 2.302585092994045684;
    const hn::ScalableTag<double> dd;
    const hn::Rebind<float, decltype(dd)> df;
    const int lanes = static_cast<int>(hn::Lanes(dd));
    for (int i = 0; i < Plate::kLines; i += lanes)
    {
        const auto exponent = hn::Set(dd, -3.0) * hn::PromoteTo(dd, hn::LoadU(df, length + i)) / hn::Set(dd, rtSamples);
        const auto power = lanes::HWY_NAMESPACE::expOf(dd, hn::Set(dd, kLn10) * exponent);
        hn::StoreU(hn::DemoteTo(df, power), df, gain + i);
    }
}

// The early reflections of a pass for the kinds that run: the room input pushed into the tap line
// and each kind's taps read, in runs short enough that a push never overwrites what a later tap of
// the same run still reads.
void spaceEarlyReflections(SpaceState& space, const float* in, int length, bool box, bool chamber, float* boxLeft,
                           float* boxRight, float* chamberLeft, float* chamberRight)
{
    for (int j = 0; j < length; j += space.earlyPass)
    {
        const int run = std::min(space.earlyPass, length - j);
        // The pushes, and the ones into the first kPass samples again into the copy.
        SpaceState::EarlyLine& early = space.early;
        const int size = early.mask + 1;
        const int beforeWrap = std::min(run, size - early.write);
        std::copy_n(in + j, beforeWrap, early.samples.data() + early.write);
        std::copy_n(in + j + beforeWrap, run - beforeWrap, early.samples.data());
        const int written = early.write + run;
        if (early.write < Plate::kPass)
            std::copy_n(in + j, std::min(written, Plate::kPass) - early.write, early.samples.data() + size + early.write);
        if (written > size)
            std::copy_n(in + j + beforeWrap, std::min(written - size, Plate::kPass), early.samples.data() + size);
        early.write = written & early.mask;
        if (box)
        {
            readEarly(space.early, space.boxLeft, boxLeft + j, run);
            readEarly(space.early, space.boxRight, boxRight + j, run);
        }
        if (chamber)
        {
            readEarly(space.early, space.chamberLeft, chamberLeft + j, run);
            readEarly(space.early, space.chamberRight, chamberRight + j, run);
        }
    }
}
} // namespace pln::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace pln
{
HWY_EXPORT(spaceEarlyReflections);
HWY_EXPORT(spaceDecayGains);

namespace
{
int tapSamples(float ms, double sampleRate)
{
    return std::max(1, static_cast<int>(ms * 0.001 * sampleRate));
}

int kindOf(int spaceType)
{
    return spaceType < 1 ? SpaceState::kBox : (spaceType == 1 ? SpaceState::kChamber : SpaceState::kPlate);
}
} // namespace

void fourSines(const double* angle, double* sine)
{
    laneSinesOrCosines(angle, nullptr, sine, 4);
    for (int i = 0; i < 4; ++i)
        if (!(std::fabs(angle[i]) <= kFourSinesReach))
            sine[i] = std::sin(angle[i]);
}

namespace
{
// The modulation sines at `seconds`: the eight lines' sin(2*pi*f*s + 0.83*i) and the wander's
// sin(2*pi*0.3*s), each computed as fourSines computes it, all in one call so that their
// polynomial chains overlap.
void modulationSines(double seconds, std::array<double, Plate::kLines>& line, double& wander)
{
    alignas(32) double angle[kSineAngles] = {};
    alignas(32) double sine[kSineAngles];
    for (std::size_t i = 0; i < Plate::kLines; ++i)
        angle[i] = kModulationTurn[i] * seconds + kModulationPhase[i];
    angle[Plate::kLines] = kWanderTurn * seconds;
    laneSinesOrCosines(angle, nullptr, sine, kSineAngles);
    for (int i = 0; i <= Plate::kLines; ++i)
        if (!(std::fabs(angle[i]) <= kFourSinesReach))
            sine[i] = std::sin(angle[i]);
    std::copy(sine, sine + Plate::kLines, line.begin());
    wander = sine[Plate::kLines];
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
    early.samples.assign(static_cast<std::size_t>(length + Plate::kPass), 0.0f);
    early.mask = length - 1;
    // A run of pushes must not overwrite what a later tap of the same run still reads.
    earlyPass = std::clamp(length - longest + 1, 1, Plate::kPass);

    roomHighPass = static_cast<float>(poleHz(120.0, rate));
    plateHighPass = static_cast<float>(poleHz(150.0, rate));
    energyCoefficient = static_cast<float>(poleSeconds(0.05, rate));

    for (int kind = 0; kind < kKinds; ++kind)
    {
        const Kind& k = kKindPlates[kind];
        plates[static_cast<std::size_t>(kind)].prepare(rate, k.size, k.predelayMs, k.dampHz, k.inner);
    }
    decayRt.fill(-1.0f); // the line lengths follow the rate

    reset();
}

void SpaceState::reset()
{
    clearRunningState();
    asleep = true;
}

void SpaceState::clearRunningState()
{
    std::fill(early.samples.begin(), early.samples.end(), 0.0f);
    early.write = 0;
    roomHighPassState = 0.0f;
    plateHighPassState = 0.0f;
    for (Plate& plate : plates)
        plate.reset();
    display = 0.0f;
    energy = 0.0f;
    weights = {-1.0f, 0.0f, 0.0f};
}

void SpaceState::setDecay(int kind, float rt)
{
    if (decayRt[static_cast<std::size_t>(kind)] == rt)
        return;
    decayRt[static_cast<std::size_t>(kind)] = rt;
    Plate& plate = plates[static_cast<std::size_t>(kind)];
    // Each line falls by 60 dB in rt.
    HWY_DYNAMIC_DISPATCH(spaceDecayGains)(plate.lineLengths(), rt * sampleRate, plate.gain.data());
    plate.dampMix = kind == kBox ? 1.0f : std::clamp(0.8f / rt, 0.05f, 1.0f);
}

void SpaceState::moveModulation(int kind, const Sines& sines, float kaputt, int count)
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
    const double wander = sines.wander * wanderMs;
    const float maxStep = 0.05f * static_cast<float>(count);
    for (int i = 0; i < Plate::kLines; ++i)
    {
        const auto k = static_cast<std::size_t>(i);
        const double targetMs = sines.line[k] * depthMs + wander;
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
    if (weights[0] < 0.0f)
        for (int kind = 0; kind < kKinds; ++kind)
            weights[static_cast<std::size_t>(kind)] = kind == chosen ? 1.0f : 0.0f;
    const float maxStep = static_cast<float>(count / (kKindGlideSeconds * sampleRate));
    Blend blend;
    for (int kind = 0; kind < kKinds; ++kind)
    {
        const auto k = static_cast<std::size_t>(kind);
        blend.before[k] = weights[k];
        weights[k] = moveToward(weights[k], kind == chosen ? 1.0f : 0.0f, maxStep);
        blend.after[k] = weights[k];
        blend.active[k] = blend.before[k] > 0.0f || blend.after[k] > 0.0f;
    }

    const float kaputt = moment.kaputt;
    const float size = std::clamp(settings.spaceSize, 0.0f, 1.0f);
    if (!(size == decaySize))
    {
        decaySize = size;
        decayPower = std::pow(60.0f, size);
    }
    const float rt = std::max(0.1f, 0.1f * decayPower * (1.0f + 0.8f * kaputt));

    // The modulation sines depend only on the seconds clock: worked out once for all kinds, the
    // eight lines' sin(2*pi*f*s + 0.83*i) and the wander's sin(2*pi*0.3*s).
    Sines sines;
    ClockSines* const shared = moment.clockSines;
    if (shared != nullptr && shared->spaceKept && ClockSines::same(&moment.seconds, &shared->spaceSeconds, 1))
    {
        std::copy(shared->space.begin(), shared->space.begin() + Plate::kLines, sines.line.begin());
        sines.wander = shared->space[Plate::kLines];
    }
    else
    {
        modulationSines(moment.seconds, sines.line, sines.wander);
        if (shared != nullptr)
        {
            shared->spaceKept = true;
            shared->spaceSeconds = moment.seconds;
            std::copy(sines.line.begin(), sines.line.end(), shared->space.begin());
            shared->space[Plate::kLines] = sines.wander;
        }
    }
    for (int kind = 0; kind < kKinds; ++kind)
        if (blend.active[static_cast<std::size_t>(kind)])
        {
            setDecay(kind, rt);
            moveModulation(kind, sines, kaputt, count);
        }

    const float mix = settings.spaceMix;
    for (int first = 0; first < count; first += Plate::kPass)
        runPass(left + first, right + first, first, std::min(Plate::kPass, count - first), count, blend, mix,
                levelStart, levelEnd);

    display = std::clamp(3.0f * std::sqrt(energy) * (mix + 0.3f), 0.0f, 1.0f);
}

// Samples first .. first + length - 1 of the call's `count`, stage by stage: the input and its
// high-passes, the early reflections, each running plate over the whole pass, and last the blend of
// the kinds with its energy. The high-passes and the energy are chains from sample to sample; the
// work around each is done in the same loop, where it fits into the time the chain waits anyway.
void SpaceState::runPass(float* left, float* right, int first, int length, int count,
                         const Blend& blend, float mix, float levelStart, float levelEnd)
{
    const auto& [before, after, active] = blend;
    alignas(16) float t[Plate::kPass];

    // The input and its high-passes (120 Hz always, 150 Hz for a running Plate kind).
    alignas(16) float roomIn[Plate::kPass];
    alignas(16) float plateIn[Plate::kPass];
    {
        const float roomCoefficient = roomHighPass;
        float room = roomHighPassState;
        const auto input = [&](int j) {
            const int n = first + j;
            t[j] = static_cast<float>(n) / static_cast<float>(count);
            return (left[j] + right[j]) * 0.5f * levelAt(levelStart, levelEnd, n, count);
        };
        if (active[kPlate])
        {
            const float plateCoefficient = plateHighPass;
            float plate = plateHighPassState;
            for (int j = 0; j < length; ++j)
            {
                const float in = input(j);
                room += roomCoefficient * (in - room);
                roomIn[j] = in - room;
                plate += plateCoefficient * (in - plate);
                plateIn[j] = in - plate;
            }
            plateHighPassState = plate;
        }
        else
        {
            for (int j = 0; j < length; ++j)
            {
                const float in = input(j);
                room += roomCoefficient * (in - room);
                roomIn[j] = in - room;
            }
        }
        roomHighPassState = room;
    }

    alignas(16) float earlyLeft[kKinds][Plate::kPass];
    alignas(16) float earlyRight[kKinds][Plate::kPass];
    if (active[kBox] || active[kChamber])
        HWY_DYNAMIC_DISPATCH(spaceEarlyReflections)(*this, roomIn, length, active[kBox], active[kChamber],
                                                    earlyLeft[kBox], earlyRight[kBox], earlyLeft[kChamber],
                                                    earlyRight[kChamber]);

    alignas(16) float plateLeft[kKinds][Plate::kPass];
    alignas(16) float plateRight[kKinds][Plate::kPass];
    for (int kind = 0; kind < kKinds; ++kind)
        if (active[static_cast<std::size_t>(kind)])
            plates[static_cast<std::size_t>(kind)].process(kind == kPlate ? plateIn : roomIn, t, plateLeft[kind],
                                                           plateRight[kind], length);

    // The kinds' shares added in the order Box, Chamber, Plate, the blend added to the signal, and
    // the smoothed power of the blend.
    const auto weight = [&](int kind, int j) {
        return before[kind] + (after[kind] - before[kind]) * t[j];
    };
    const float coefficient = energyCoefficient;
    float e = energy;
    for (int j = 0; j < length; ++j)
    {
        float wetLeft = 0.0f;
        float wetRight = 0.0f;
        if (active[kBox])
        {
            const float w = weight(kBox, j);
            wetLeft += 0.6f * w * (0.8f * earlyLeft[kBox][j] + plateLeft[kBox][j]);
            wetRight += 0.6f * w * (0.8f * earlyRight[kBox][j] + plateRight[kBox][j]);
        }
        if (active[kChamber])
        {
            const float w = weight(kChamber, j);
            wetLeft += 0.55f * w * (0.55f * earlyLeft[kChamber][j] + plateLeft[kChamber][j]);
            wetRight += 0.55f * w * (0.55f * earlyRight[kChamber][j] + plateRight[kChamber][j]);
        }
        if (active[kPlate])
        {
            const float w = weight(kPlate, j);
            wetLeft += 0.33f * w * plateLeft[kPlate][j];
            wetRight += 0.33f * w * plateRight[kPlate][j];
        }
        const float power = (wetLeft * wetLeft + wetRight * wetRight) * 0.5f;
        left[j] += mix * wetLeft;
        right[j] += mix * wetRight;
        e += coefficient * (power - e);
    }
    energy = e;
}

} // namespace pln
#endif // HWY_ONCE
