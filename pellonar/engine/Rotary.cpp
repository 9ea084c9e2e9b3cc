// The rotary speaker's cabinet and microphone paths are built once per processor family (see
// lanes/Targets.h): this file is compiled again for each; the parts under the guards only once.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "pellonar/engine/Rotary.cpp"
#include <hwy/foreach_target.h> // IWYU pragma: keep
#include <hwy/highway.h>

#include "Rotary.h"

#include "DirectivityReads.h"
#include "lanes/DopplerReads.h"
#include "lanes/FastSine.h"
#include "lanes/LaneOps.h"
#include "RotorSpin.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>

#ifndef PELLONAR_ROTARY_ONCE
#define PELLONAR_ROTARY_ONCE
namespace tvq
{
namespace
{
constexpr double kTwoPi = 2.0 * kPi;
constexpr float kSpeedOfSound = 343.0f;
constexpr float kHornRadius = 0.15f;  // mouth distance from the axis, metres
constexpr float kDrumRadius = 0.23f;  // drum radiating point from the axis
constexpr float kNearestPath = 4.0f;  // samples of the nearest possible path
constexpr float kSecondMouth = 0.7f;  // level of the horn's rear mouth
constexpr float kSilentSend = 0.00001f;
constexpr float kShortestPath = 1e-4f; // metres: keeps the geometry finite at the source

float micAngleRadians(float control)
{
    return static_cast<float>(std::pow(std::clamp(control, 0.0f, 1.0f), 0.737f) * 80.0 * kPi / 180.0);
}

// Metres from the axis; a negative centimetre value would put the microphone inside the cabinet.
float micDistance(float cm)
{
    return 0.01f * std::clamp(cm, 0.0f, 1000.0f) + 0.3f;
}

constexpr float kWallLevels[3] = {0.6f, 0.6f, 0.5f}; // of the horn's images

// The lane loops read whole groups of eight (sixteen read two groups of eight); the samples past
// the end of a chunk repeat its last one, so they stay harmless.
constexpr int kGroup = 8;

void padGroup(float* values, int count)
{
    for (int n = count; n % kGroup != 0; ++n)
        values[n] = values[count - 1];
}

int wholeGroups(int count)
{
    return (count + kGroup - 1) / kGroup * kGroup;
}

// What the microphone paths need over one chunk.
struct PathJob
{
    int count;
    int end;   // whole groups of eight
    int write; // the lines' write index after the chunk's first sample
    float samplesPerMetre;
    float bassDelay;
    float reflectionCoefficient;
    const float* hornAngles;
    const float* drumAngles;
    float* sinTheta; // of the horn angles, filled by the paths
    float* cosTheta;
    float* sinPhi;   // of the drum angles
    float* cosPhi;
    const float* hornDistance;
    const float* hornX; // the right-hand microphone's x: the left one sits at -x
    const float* hornY;
    const float* drumDistance;
    const float* drumX;
    const float* drumY;
    const float* hornLevels;
    const float* drumLevels;
    DopplerLine::View hornLine, drumLine, bassLine;
    const DirectivityTable* hornGain;
    const DirectivityTable* hornTone;
    std::array<std::array<float, 2>, 2>& mouthTone; // [microphone][mouth]
    std::array<float, 2>& reflectionState;
    float* micLeft;
    float* micRight;
};

// The horn's paths of one group of samples (eight, or sixteen in the widest build), all computed
// before any is read: per microphone and mouth the direct path (delay, tone coefficient, weight)
// and three images (delay, weight).
struct HornGeometry
{
    static constexpr int kMost = 16;
    alignas(64) float directDelay[2][2][kMost];
    alignas(64) float directTone[2][2][kMost];
    alignas(64) float directWeight[2][2][kMost];
    alignas(64) float imageDelay[2][2][3][kMost];
    alignas(64) float imageWeight[2][2][3][kMost];
};

// What the amplifier's filters need over one chunk.
struct AmplifierJob
{
    CabinetFilters& filters;
    float& dcState;
    float dcCoefficient;
    FirstOrder& deEmphasis;
    float& meanSquare;
    float meanSquareCoefficient;
    const float* signal; // the preamp's output
    const float* makeUp;
    int count;
    float* hornFeed;
    float* drumFeed;
    float* bassFeed;
};

// The preamp's gains for a drive setting in 0..1.
float preGainOf(float drive)
{
    return static_cast<float>(std::pow(10.0, 14.0 * std::pow(drive, 1.3) / 20.0));
}

float postGainOf(float drive)
{
    return static_cast<float>(std::pow(10.0, 4.0 * drive / 20.0));
}

// The make-up measurement takes 256 tanh, and a morph moves the drive every sub-block; so it is
// measured once per process over a fine grid and read by linear interpolation. The grid is even
// in the square root of the drive: the pre gain's drive^1.3 bends sharply right above 0, but is
// smooth in the root. The grid's error stays below 1e-6 of the gain
// (MakeUpGainFollowsTheMeasurement), and a drive on the grid reads the measurement itself.
class MakeUpTable
{
public:
    MakeUpTable()
    {
        for (int i = 0; i <= kSteps; ++i)
        {
            const float root = static_cast<float>(i) / kSteps;
            const float drive = root * root;
            gains[static_cast<std::size_t>(i)] = TubeAmp::makeUpGain(preGainOf(drive), postGainOf(drive));
        }
    }

    // `drive` in 0..1.
    float at(float drive) const
    {
        const double position = std::sqrt(static_cast<double>(drive)) * kSteps;
        const int i = std::min(static_cast<int>(position), kSteps - 1);
        const double t = position - i;
        const double a = gains[static_cast<std::size_t>(i)], b = gains[static_cast<std::size_t>(i) + 1];
        return static_cast<float>(a + t * (b - a));
    }

    static const MakeUpTable& instance()
    {
        static const MakeUpTable table;
        return table;
    }

private:
    static constexpr int kSteps = 2048;
    std::array<float, kSteps + 1> gains {};
};
} // namespace
} // namespace tvq
#endif // PELLONAR_ROTARY_ONCE

HWY_BEFORE_NAMESPACE();
namespace tvq::HWY_NAMESPACE
{
namespace hn = hwy::HWY_NAMESPACE;
using pln::lanes::HWY_NAMESPACE::readAtOneDelay;
using pln::lanes::HWY_NAMESPACE::readLine;
using pln::lanes::HWY_NAMESPACE::sinCos;
using pln::lanes::HWY_NAMESPACE::maxOf;
using pln::lanes::HWY_NAMESPACE::minOf;

// The samples of a group: sixteen where the processor has AVX-512, else eight, or four where the
// vectors hold four (one in the plain build). A chunk's last group of eight after groups of
// sixteen takes `Rest`.
#if HWY_ARCH_X86 && HWY_TARGET <= HWY_AVX2
using Rest = hn::FixedTag<float, 8>;
#else
using Rest = hn::CappedTag<float, 4>;
#endif
#if HWY_ARCH_X86 && HWY_TARGET <= HWY_AVX3
using Group = hn::FixedTag<float, 16>;
#else
using Group = Rest;
#endif

namespace
{
#if HWY_TARGET != HWY_SCALAR
// Rows r0..r3 of a 4 x 4 block turned into its columns: lane j of row i becomes lane i of row j.
template <class D, class V>
HWY_INLINE void transposeFour(D d, V& r0, V& r1, V& r2, V& r3)
{
    const V t0 = hn::InterleaveLower(d, r0, r1); // r0[0] r1[0] r0[1] r1[1]
    const V t1 = hn::InterleaveUpper(d, r0, r1); // r0[2] r1[2] r0[3] r1[3]
    const V t2 = hn::InterleaveLower(d, r2, r3);
    const V t3 = hn::InterleaveUpper(d, r2, r3);
    r0 = hn::ConcatLowerLower(d, t2, t0);
    r1 = hn::ConcatUpperUpper(d, t2, t0);
    r2 = hn::ConcatLowerLower(d, t3, t1);
    r3 = hn::ConcatUpperUpper(d, t3, t1);
}
#endif

#include "RotaryKernels.inc"
#include "RotaryGeometry.inc"
} // namespace

void rotaryCabinet(const AmplifierJob& job)
{
    alignas(64) CabinetRounds<Group>::Outputs outputs;
    CabinetRounds<Group> cabinet(job, outputs);
    runCabinetRounds(job.count, cabinet);
}

// Two rotaries' cabinets over chunks of the same length: side by side where one register holds a
// whole round (AVX-512), else one after the other (two of them would not fit the registers).
void rotaryCabinetPair(const AmplifierJob& a, const AmplifierJob& b)
{
    if constexpr (hn::MaxLanes(Group()) == CabinetFilters::kLanes)
    {
        alignas(64) CabinetRounds<Group>::Outputs outputsA, outputsB;
        CabinetRounds<Group> first(a, outputsA), second(b, outputsB);
        runCabinetRounds(a.count, first, second);
    }
    else
    {
        rotaryCabinet(a);
        rotaryCabinet(b);
    }
}

void rotaryPaths(const PathJob& job)
{
    runMicrophonePaths(Group(), Rest(), job);
}

// Ramps over `count` samples, side by side so that their chains of dependent steps overlap: each
// sample every ramp moves toward its target by its coefficient, as a ramp alone would. A ramp that
// has arrived (or stopped moving in float) gives the same value every sample; the values go out in
// whole groups of eight (the lane loops read them so), the samples past `count` repeating the
// last. `alongside(n)` is called for every sample n in order, in the same loop, for other chains
// to overlap theirs. Tells for each ramp whether it held still.
template <class Ramp, std::size_t K, class Alongside>
HWY_INLINE std::array<bool, K> runRamps(const std::array<Ramp*, K>& ramps, const std::array<float*, K>& values, int count,
                                        Alongside&& alongside)
{
    std::array<bool, K> still{};
    bool allStill = true;
    for (std::size_t k = 0; k < K; ++k)
    {
        const Ramp& r = *ramps[k];
        still[k] = r.current + (r.target - r.current) * r.coefficient == r.current;
        allStill = allStill && still[k];
    }
    if (allStill)
    {
        const int end = wholeGroups(count);
        for (int n = 0; n < count; ++n)
            alongside(n);
        for (std::size_t k = 0; k < K; ++k)
            std::fill(values[k], values[k] + end, ramps[k]->current);
        return still;
    }
    // A ramp that holds still takes the same steps: each leaves its value as it is.
    int n = 0;
#if HWY_TARGET != HWY_SCALAR
    // Four ramps to a vector, a lane each (the lanes past the last ramp stay 0): one chain of steps
    // for all four. Four samples at a time, turned into a vector per ramp and stored as one (a
    // vector load right after four single-float stores stalls the processor, a vector store does
    // not).
    const hn::FixedTag<float, 4> d;
    using V = hn::Vec<decltype(d)>;
    constexpr std::size_t kVectors = (K + 3) / 4;
    alignas(16) float lanes[3][kVectors * 4] = {};
    for (std::size_t k = 0; k < K; ++k)
    {
        lanes[0][k] = ramps[k]->current;
        lanes[1][k] = ramps[k]->target;
        lanes[2][k] = ramps[k]->coefficient;
    }
    V current[kVectors], target[kVectors], coefficient[kVectors];
    for (std::size_t v = 0; v < kVectors; ++v)
    {
        current[v] = hn::Load(d, lanes[0] + 4 * v);
        target[v] = hn::Load(d, lanes[1] + 4 * v);
        coefficient[v] = hn::Load(d, lanes[2] + 4 * v);
    }
    for (; n + 4 <= count; n += 4)
    {
        alongside(n);
        alongside(n + 1);
        alongside(n + 2);
        alongside(n + 3);
#pragma GCC unroll 2
        for (std::size_t v = 0; v < kVectors; ++v)
        {
            V r0 = current[v] = current[v] + (target[v] - current[v]) * coefficient[v];
            V r1 = current[v] = current[v] + (target[v] - current[v]) * coefficient[v];
            V r2 = current[v] = current[v] + (target[v] - current[v]) * coefficient[v];
            V r3 = current[v] = current[v] + (target[v] - current[v]) * coefficient[v];
            // Rows of samples into rows of ramps.
            transposeFour(d, r0, r1, r2, r3);
            const V rows[4] = {r0, r1, r2, r3};
#pragma GCC unroll 4
            for (std::size_t j = 0; j < 4; ++j)
                if (4 * v + j < K)
                    hn::StoreU(rows[j], d, values[4 * v + j] + n);
        }
    }
    for (; n < count; ++n)
    {
        alongside(n);
        for (std::size_t v = 0; v < kVectors; ++v)
        {
            current[v] = current[v] + (target[v] - current[v]) * coefficient[v];
            hn::Store(current[v], d, lanes[0] + 4 * v);
        }
        for (std::size_t k = 0; k < K; ++k)
            values[k][n] = lanes[0][k];
    }
    for (std::size_t v = 0; v < kVectors; ++v)
        hn::Store(current[v], d, lanes[0] + 4 * v);
    for (std::size_t k = 0; k < K; ++k)
    {
        ramps[k]->current = lanes[0][k];
        padGroup(values[k], count);
    }
#else
    float current[K], target[K], coefficient[K];
    for (std::size_t k = 0; k < K; ++k)
    {
        current[k] = ramps[k]->current;
        target[k] = ramps[k]->target;
        coefficient[k] = ramps[k]->coefficient;
    }
    for (; n < count; ++n)
    {
        alongside(n);
        for (std::size_t k = 0; k < K; ++k)
            values[k][n] = current[k] += (target[k] - current[k]) * coefficient[k];
    }
    for (std::size_t k = 0; k < K; ++k)
    {
        ramps[k]->current = current[k];
        padGroup(values[k], count);
    }
#endif
    return still;
}

// x = distance*sin(angle) and y = distance*cos(angle) over `end` samples, `x` holding the angles.
void placeAt(const float* distances, float* x, float* y, int end)
{
    const Rest d;
    for (int n = 0; n < end; n += static_cast<int>(hn::Lanes(d)))
    {
        hn::Vec<Rest> s, c;
        sinCos(d, hn::LoadU(d, x + n), s, c);
        const auto distance = hn::LoadU(d, distances + n);
        hn::StoreU(distance * s, d, x + n);
        hn::StoreU(distance * c, d, y + n);
    }
}

// Names this build's chunk steps (Rotary's *In member functions).
struct RotaryBuild
{
};
} // namespace tvq::HWY_NAMESPACE

namespace tvq
{
template <>
void Rotary::placeMicrophonesIn<HWY_NAMESPACE::RotaryBuild>(int count)
{
    // Each microphone sits at its distance and angle: x = d*sin(a), y = d*cos(a). The angles
    // hardly ever move, so their sines are mostly those of the angle the last chunk had.
    const std::array<Ramp*, 4> ramps{&hornMicDistance, &hornMicAngle, &drumMicDistance, &drumMicAngle};
    bool allStill = true;
    std::array<std::uint32_t, 4> values{};
    for (std::size_t k = 0; k < ramps.size(); ++k)
    {
        const Ramp& r = *ramps[k];
        allStill = allStill && r.current + (r.target - r.current) * r.coefficient == r.current;
        values[k] = std::bit_cast<std::uint32_t>(r.current);
    }
    // While the four hold still, the blocks hold the placement of the whole chunk from the chunk
    // they first held still in.
    if (allStill && steadyPlacement.kept && values == steadyPlacement.values)
        return;
    steadyPlacement.kept = allStill;
    steadyPlacement.values = values;
    const int end = allStill ? kChunk : wholeGroups(count);
    const auto still = HWY_NAMESPACE::runRamps(ramps,
                                               std::array<float*, 4>{hornDistance.data(), hornX.data(), drumDistance.data(), drumX.data()},
                                               allStill ? kChunk : count, [](int) {});
    const auto place = [end](bool angleStill, SteadySine& steadySine, Block& d, Block& x, Block& y) HWY_ATTR {
        if (angleStill)
        {
            const float angle = x[0];
            if (!(angle == steadySine.angle))
            {
                steadySine.angle = angle;
                steadySine.sine = std::sin(angle);
                steadySine.cosine = std::cos(angle);
            }
            const float s = steadySine.sine, c = steadySine.cosine;
            for (int n = 0; n < end; ++n)
            {
                const auto i = static_cast<std::size_t>(n);
                const float distance = d[i];
                x[i] = distance * s;
                y[i] = distance * c;
            }
            return;
        }
        HWY_NAMESPACE::placeAt(d.data(), x.data(), y.data(), end);
    };
    place(still[1], hornMicSine, hornDistance, hornX, hornY);
    place(still[3], drumMicSine, drumDistance, drumX, drumY);
}

template <>
void Rotary::runRoomIn<HWY_NAMESPACE::RotaryBuild>(int count, bool sendSteady)
{
    // The room runs while it is fed and for two seconds after, so its tail rings out.
    if (sendSteady && roomSends[0] > kSilentSend)
    {
        // Fed all through the chunk.
        roomHold = static_cast<int>(2.0 * sampleRate);
        const float send = roomSends[0];
        for (int n = 0; n < count; ++n)
        {
            const auto i = static_cast<std::size_t>(n);
            roomInput[i] = 0.5f * (micLeft[i] + micRight[i]);
        }
        room.process(roomInput.data(), roomLeft.data(), roomRight.data(), count);
        for (int n = 0; n < count; ++n)
        {
            const auto i = static_cast<std::size_t>(n);
            micLeft[i] = (1.0f - 0.7f * send) * micLeft[i] + send * roomLeft[i];
            micRight[i] = (1.0f - 0.7f * send) * micRight[i] + send * roomRight[i];
        }
        return;
    }
    std::array<bool, kChunk> runs{};
    for (int n = 0; n < count; ++n)
    {
        bool on = false;
        if (roomSends[static_cast<std::size_t>(n)] > kSilentSend)
        {
            roomHold = static_cast<int>(2.0 * sampleRate);
            on = true;
        }
        else if (roomHold > 0)
        {
            --roomHold;
            on = true;
        }
        runs[static_cast<std::size_t>(n)] = on;
    }

    // The room takes each stretch of running samples as one block.
    int n = 0;
    while (n < count)
    {
        if (!runs[static_cast<std::size_t>(n)])
        {
            ++n;
            continue;
        }
        const int from = n;
        while (n < count && runs[static_cast<std::size_t>(n)])
        {
            const auto i = static_cast<std::size_t>(n);
            roomInput[i] = 0.5f * (micLeft[i] + micRight[i]);
            ++n;
        }
        const auto i = static_cast<std::size_t>(from);
        room.process(roomInput.data() + i, roomLeft.data() + i, roomRight.data() + i, n - from);
        for (int k = from; k < n; ++k)
        {
            const auto j = static_cast<std::size_t>(k);
            const float send = roomSends[j];
            micLeft[j] = (1.0f - 0.7f * send) * micLeft[j] + send * roomLeft[j];
            micRight[j] = (1.0f - 0.7f * send) * micRight[j] + send * roomRight[j];
        }
    }
}

template <>
bool Rotary::beginChunkIn<HWY_NAMESPACE::RotaryBuild>(const float* inLeft, const float* inRight, int count)
{
    // Everything is read before anything is written: the outputs may be the inputs. The dry
    // signal is the input 4 samples back, from the rings for the chunk's first four samples.
    const float* right = inRight != nullptr ? inRight : inLeft;
    const int fromRing = std::min(count, 4);
    for (int n = 0; n < fromRing; ++n)
    {
        const auto back = static_cast<std::size_t>((ringIndex + n - 4) & 63);
        dryLeft[static_cast<std::size_t>(n)] = ringLeft[back];
        dryRight[static_cast<std::size_t>(n)] = ringRight[back];
    }
    for (int n = 4; n < count; ++n)
    {
        dryLeft[static_cast<std::size_t>(n)] = inLeft[n - 4];
        dryRight[static_cast<std::size_t>(n)] = right[n - 4];
    }
    // Into the rings, in at most two straight runs.
    const int straight = std::min(count, 64 - ringIndex);
    for (int n = 0; n < straight; ++n)
    {
        ringLeft[static_cast<std::size_t>(ringIndex + n)] = inLeft[n];
        ringRight[static_cast<std::size_t>(ringIndex + n)] = right[n];
    }
    for (int n = straight; n < count; ++n)
    {
        ringLeft[static_cast<std::size_t>(n - straight)] = inLeft[n];
        ringRight[static_cast<std::size_t>(n - straight)] = right[n];
    }
    ringIndex = (ringIndex + count) & 63;

    // The lines' slots this chunk's push writes, and what the room reads and writes, come into the
    // cache while the preamp runs.
    for (const DopplerLine* line : {&hornLine, &drumLine, &bassLine})
        line->prefetchPush(count);
    if (roomHold > 0 || roomSendRamp.current > kSilentSend)
        room.prefetch(count);

    // The preamp's input through the pre-emphasis, the rotors' spin (see RotorSpin.h) and the
    // ramps: each a chain of dependent steps from sample to sample, so all in one loop, where the
    // chains overlap. Local copies, so that the states stay in registers.
    FirstOrder emphasis = preEmphasis;
    RotorSpin hornSpin{horn.angle, horn.speed, horn.target(), horn.spinUp, horn.spinDown};
    RotorSpin drumSpin{drum.angle, drum.speed, drum.target(), drum.spinUp, drum.spinDown};
    RotorPairSpin spin(hornSpin, hornAngles.data(), drumSpin, drumAngles.data(), radiansPerRpm);
    float* mono = signal.data();
    const bool sendStill = HWY_NAMESPACE::runRamps(
        std::array<Ramp*, 6>{&preGainRamp, &postGainRamp, &makeUpRamp, &hornLevelRamp, &drumLevelRamp, &roomSendRamp},
        std::array<float*, 6>{preGain.data(), postGain.data(), makeUp.data(), hornLevels.data(), drumLevels.data(),
                              roomSends.data()},
        count,
        [&](int n) HWY_ATTR __attribute__((always_inline)) {
            mono[n] = emphasis.process(0.5f * (inLeft[n] + right[n]));
            spin.step(n);
        })[5];
    preEmphasis = emphasis;
    // The angle stays within 0..2*pi, so single precision is enough for its sine: the float sines
    // of the float angle (FastSine.h) stay within 2.6e-7 of the exact sines of the double angle, a
    // shift of the paths' delays of about 1e-5 samples.
    spin.finish(count, wholeGroups(count));
    horn.angle = hornSpin.angle;
    horn.speed = hornSpin.speed;
    drum.angle = drumSpin.angle;
    drum.speed = drumSpin.speed;
    return sendStill;
}

template <>
void Rotary::finishChunkIn<HWY_NAMESPACE::RotaryBuild>(float* outLeft, float* outRight, int count, bool sendSteady)
{
    using Build = HWY_NAMESPACE::RotaryBuild;
    placeMicrophonesIn<Build>(count);
    runMicrophones(count);
    runRoomIn<Build>(count, sendSteady);

    // Equal-power mix; cos(a*pi/2) is taken as sin((1 - a)*pi/2) so that a full amount leaks
    // exactly nothing of the input. While neither the amount nor the gain moves, the two gains
    // hold for the whole chunk.
    const auto still = HWY_NAMESPACE::runRamps(std::array<Ramp*, 2>{&amountRamp, &outputGainRamp},
                                               std::array<float*, 2>{amounts.data(), outputGains.data()}, count,
                                               [](int) {});
    const bool amountSteady = still[0];
    const bool gainSteady = still[1];
    const float quarter = static_cast<float>(kPi / 2.0);
    const auto dryAt = [&](int n) { return std::sin((1.0f - amounts[static_cast<std::size_t>(n)]) * quarter) * outputGains[static_cast<std::size_t>(n)]; };
    const auto wetAt = [&](int n) { return 0.56f * std::sin(amounts[static_cast<std::size_t>(n)] * quarter) * outputGains[static_cast<std::size_t>(n)]; };
    if (amountSteady && gainSteady)
    {
        // Compared bit for bit, so that -0 is not +0 (the gains would differ in sign).
        if (!(steadyMix.kept && std::bit_cast<std::uint32_t>(amounts[0]) == std::bit_cast<std::uint32_t>(steadyMix.amount) &&
              std::bit_cast<std::uint32_t>(outputGains[0]) == std::bit_cast<std::uint32_t>(steadyMix.gain)))
        {
            steadyMix.kept = true;
            steadyMix.amount = amounts[0];
            steadyMix.gain = outputGains[0];
            steadyMix.dry = dryAt(0);
            steadyMix.wet = wetAt(0);
        }
        const float dry = steadyMix.dry, wet = steadyMix.wet;
        if (outRight != nullptr)
        {
            for (int n = 0; n < count; ++n)
            {
                const auto i = static_cast<std::size_t>(n);
                outLeft[n] = dry * dryLeft[i] + wet * micLeft[i];
                outRight[n] = dry * dryRight[i] + wet * micRight[i];
            }
        }
        else
        {
            for (int n = 0; n < count; ++n)
            {
                const auto i = static_cast<std::size_t>(n);
                outLeft[n] = 0.5f * ((dry * dryLeft[i] + wet * micLeft[i]) + (dry * dryRight[i] + wet * micRight[i]));
            }
        }
        return;
    }
    for (int n = 0; n < count; ++n)
    {
        const auto i = static_cast<std::size_t>(n);
        const float dry = dryAt(n), wet = wetAt(n);
        const float left = dry * dryLeft[i] + wet * micLeft[i];
        const float right = dry * dryRight[i] + wet * micRight[i];
        if (outRight != nullptr)
        {
            outLeft[n] = left;
            outRight[n] = right;
        }
        else
        {
            outLeft[n] = 0.5f * (left + right);
        }
    }
}
} // namespace tvq

namespace tvq::HWY_NAMESPACE
{
bool rotaryBeginChunk(Rotary& rotary, const float* inLeft, const float* inRight, int count)
{
    return rotary.beginChunkIn<RotaryBuild>(inLeft, inRight, count);
}

void rotaryFinishChunk(Rotary& rotary, float* outLeft, float* outRight, int count, bool sendSteady)
{
    rotary.finishChunkIn<RotaryBuild>(outLeft, outRight, count, sendSteady);
}
} // namespace tvq::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace tvq
{
HWY_EXPORT(rotaryCabinet);
HWY_EXPORT(rotaryCabinetPair);
HWY_EXPORT(rotaryPaths);
HWY_EXPORT(rotaryBeginChunk);
HWY_EXPORT(rotaryFinishChunk);

bool Rotary::beginChunk(const float* inLeft, const float* inRight, int count)
{
    return HWY_DYNAMIC_DISPATCH(rotaryBeginChunk)(*this, inLeft, inRight, count);
}

void Rotary::finishChunk(float* outLeft, float* outRight, int count, bool sendSteady)
{
    HWY_DYNAMIC_DISPATCH(rotaryFinishChunk)(*this, outLeft, outRight, count, sendSteady);
}


double Rotary::Rotor::target() const
{
    const double rpm = choice <= 0 ? slowRpm : (choice == 1 ? 0.0 : fastRpm);
    return rpm * direction;
}

Rotary::Rotary()
{
    deriveTargets(record, nullptr);
    deriveDrive(0.0f); // also makes the make-up table, here rather than on the audio thread
    settleRamps();
    horn.angle = 0.3 * kPi;
    drum.angle = 0.7 * kPi;
}

void Rotary::prepare(double rate)
{
    sampleRate = rate;
    samplesPerMetre = static_cast<float>(rate / kSpeedOfSound);
    radiansPerRpm = kTwoPi / (60.0 * rate);

    const float slow = timeCoefficient(0.15, rate);
    for (Ramp* ramp : {&hornMicDistance, &hornMicAngle, &drumMicDistance, &drumMicAngle})
        ramp->coefficient = slow;
    const float fast = timeCoefficient(0.03, rate);
    for (Ramp* ramp : {&hornLevelRamp, &drumLevelRamp, &amountRamp, &outputGainRamp, &roomSendRamp, &preGainRamp,
                       &postGainRamp, &makeUpRamp})
        ramp->coefficient = fast;

    preEmphasis = FirstOrder::emphasis(600.0, rate);
    deEmphasis = FirstOrder::deEmphasis(600.0, rate);
    preamp.prepare(rate);
    dcCoefficient = onePoleCoefficient(18.0, rate);

    filters.design(rate);
    reflectionCoefficient = onePoleCoefficient(3500.0, rate);
    meanSquareCoefficient = onePoleCoefficient(20.0, rate);

    // Power-of-two lines of at least max(64, 12 ms + 16) samples; reads clamp to that length.
    const int minimum = std::max(64, static_cast<int>(std::ceil(0.012 * rate)) + 16);
    int lineLength = 4;
    while (lineLength < minimum)
        lineLength *= 2;
    hornLine.allocate(lineLength, kChunk);
    drumLine.allocate(lineLength, kChunk);
    bassLine.allocate(lineLength, kChunk, false); // read at bassDelay only
    bassDelay = kDrumRadius * samplesPerMetre + kNearestPath;

    for (int i = 0; i <= DirectivityTable::kSteps; ++i)
    {
        const std::size_t index = static_cast<std::size_t>(i);
        const double u = static_cast<double>(i) / DirectivityTable::kSteps;
        const double shaped = std::pow(u, 1.3);
        const double toneHz = i < DirectivityTable::kSteps ? 11000.0 * std::pow(2.5, shaped) : 27500.0;
        hornGain.entries[index] = i < DirectivityTable::kSteps ? static_cast<float>(0.6 + 0.4 * shaped) : 1.0f;
        hornTone.entries[index] = static_cast<float>(1.0 - std::exp(-2.0 * kPi * std::min(0.45 * rate, toneHz) / rate));
    }
    for (DirectivityTable* table : {&hornGain, &hornTone})
        table->seal();

    room.prepare(rate);
    deriveSpin(record);
    reset();
}

void Rotary::deriveSpin(const Settings& next)
{
    const auto coefficient = [this](float seconds) {
        return 1.0 - std::exp(-3.0 / (std::max(static_cast<double>(seconds), 0.02) * sampleRate));
    };
    horn.spinUp = coefficient(next.hornRamp);
    horn.spinDown = coefficient(1.25f * next.hornRamp);
    drum.spinUp = coefficient(next.drumRamp);
    drum.spinDown = coefficient(0.4f * next.drumRamp);
}

void Rotary::deriveDrive(float drive)
{
    const float d = std::clamp(drive, 0.0f, 1.0f);
    preGainRamp.target = preGainOf(d);
    postGainRamp.target = postGainOf(d);
    makeUpRamp.target = MakeUpTable::instance().at(d);
}

void Rotary::deriveTargets(const Settings& next, const Settings* previous)
{
    horn.slowRpm = next.hornSlowRpm;
    horn.fastRpm = next.hornFastRpm;
    horn.direction = next.hornDirection;
    horn.choice = next.speed;
    drum.slowRpm = next.drumSlowRpm;
    drum.fastRpm = next.drumFastRpm;
    drum.direction = next.drumDirection;
    drum.choice = next.speed;

    // A kaputt amount makes the rotor speeds wander, so the record changes every sub-block; the
    // powers below follow only their own fields (a NaN field never compares equal, so it is taken
    // again).
    const auto changed = [&next, previous](float Settings::*field) {
        return previous == nullptr || !(previous->*field == next.*field);
    };
    hornMicDistance.target = micDistance(next.hornMicCm);
    if (changed(&Settings::hornMicAngle))
        hornMicAngle.target = micAngleRadians(next.hornMicAngle);
    drumMicDistance.target = micDistance(next.drumMicCm);
    if (changed(&Settings::drumMicAngle))
        drumMicAngle.target = micAngleRadians(next.drumMicAngle);

    const float balance = std::clamp(next.balance, -1.0f, 1.0f);
    hornLevelRamp.target = next.hornMute ? 0.0f : std::min(1.0f, 1.0f - balance);
    drumLevelRamp.target = next.drumMute ? 0.0f : std::min(1.0f, 1.0f + balance);

    const float roomAmount = std::clamp(next.room, 0.0f, 1.0f);
    amountRamp.target = std::clamp(next.amount, 0.0f, 1.0f);
    if (changed(&Settings::outputDb))
        outputGainRamp.target = std::pow(10.0f, next.outputDb / 20.0f);
    roomSendRamp.target = 0.7f * roomAmount;
    room.setDecay(0.22f + 0.2f * roomAmount);
}

void Rotary::settleRamps()
{
    for (Ramp* ramp : {&hornMicDistance, &hornMicAngle, &drumMicDistance, &drumMicAngle, &hornLevelRamp,
                       &drumLevelRamp, &amountRamp, &outputGainRamp, &roomSendRamp, &preGainRamp, &postGainRamp,
                       &makeUpRamp})
        ramp->settle();
}

void Rotary::setSettings(const Settings& settings)
{
    // The owner hands the record over before every sub-block, mostly unchanged: then everything
    // derived from it stands (a NaN field never compares equal, so it is derived again).
    if (settings == record)
        return;
    // The spin coefficients follow the ramp times alone.
    if (!(settings.hornRamp == record.hornRamp && settings.drumRamp == record.drumRamp))
        deriveSpin(settings);
    // The drive gains cost a make-up measurement, so they follow only a changed drive. A NaN drive
    // counts as 0; the NaN start value makes the first call always derive them.
    const float drive = std::isnan(settings.drive) ? 0.0f : settings.drive;
    if (!(drive == lastDrive))
    {
        lastDrive = drive;
        deriveDrive(drive);
    }
    deriveTargets(settings, &record);
    // Kept last: the owner has mostly just written the record field by field, and a copy right
    // away would read those fields in wide loads before the writes have reached the cache, which
    // stalls.
    record = settings;
}

void Rotary::reset()
{
    ringLeft.fill(0.0f);
    ringRight.fill(0.0f);
    ringIndex = 0;
    preEmphasis.clear();
    deEmphasis.clear();
    preamp.reset();
    dcState = 0.0f;
    filters.clear();
    meanSquare = 0.0f;
    hornLine.clear();
    drumLine.clear();
    bassLine.clear();
    mouthTone = {};
    reflectionState = {};
    room.reset();
    roomHold = 0;

    horn.angle = 0.3 * kPi;
    drum.angle = 0.7 * kPi;
    horn.speed = horn.target();
    drum.speed = drum.target();
    settleRamps();
}



void Rotary::process(const float* inLeft, const float* inRight, float* outLeft, float* outRight, int count)
{
    for (int start = 0; start < count; start += kChunk)
    {
        const int chunk = std::min(kChunk, count - start);
        processChunk(inLeft + start, inRight != nullptr ? inRight + start : nullptr, outLeft + start,
                     outRight != nullptr ? outRight + start : nullptr, chunk);
    }
}

void Rotary::processChunk(const float* inLeft, const float* inRight, float* outLeft, float* outRight, int count)
{
    const bool sendSteady = beginChunk(inLeft, inRight, count);
    preamp.process(signal.data(), preGain.data(), postGain.data(), signal.data(), count);
    runAmplifier(count);
    finishChunk(outLeft, outRight, count, sendSteady);
}

void Rotary::processPair(Rotary& a, const float* inLeftA, const float* inRightA, float* outLeftA, float* outRightA,
                         Rotary& b, const float* inLeftB, const float* inRightB, float* outLeftB, float* outRightB,
                         int count)
{
    for (int start = 0; start < count; start += kChunk)
    {
        const int chunk = std::min(kChunk, count - start);
        const auto offset = [start](auto* p) { return p != nullptr ? p + start : nullptr; };
        const bool sendSteadyA = a.beginChunk(inLeftA + start, offset(inRightA), chunk);
        const bool sendSteadyB = b.beginChunk(inLeftB + start, offset(inRightB), chunk);
        TubeAmp::processPair(a.preamp, a.signal.data(), a.preGain.data(), a.postGain.data(), a.signal.data(), b.preamp,
                             b.signal.data(), b.preGain.data(), b.postGain.data(), b.signal.data(), chunk);
        runAmplifiers(a, b, chunk);
        a.finishChunk(outLeftA + start, offset(outRightA), chunk, sendSteadyA);
        b.finishChunk(outLeftB + start, offset(outRightB), chunk, sendSteadyB);
    }
}



void Rotary::runAmplifier(int count)
{
    // Make-up gain, DC removal and de-emphasis, then the voicing and the crossover, eight lanes at
    // a time (see RotaryKernels.inc).
    HWY_DYNAMIC_DISPATCH(rotaryCabinet)({filters, dcState, dcCoefficient, deEmphasis, meanSquare, meanSquareCoefficient, signal.data(), makeUp.data(),
                count, hornFeed.data(), drumFeed.data(), bassFeed.data()});
    pushLines(count);
}

void Rotary::runAmplifiers(Rotary& a, Rotary& b, int count)
{
    // The two cabinets side by side where the processor has AVX-512, else one after the other.
    HWY_DYNAMIC_DISPATCH(rotaryCabinetPair)({a.filters, a.dcState, a.dcCoefficient, a.deEmphasis, a.meanSquare, a.meanSquareCoefficient,
                    a.signal.data(), a.makeUp.data(), count, a.hornFeed.data(), a.drumFeed.data(), a.bassFeed.data()},
                   {b.filters, b.dcState, b.dcCoefficient, b.deEmphasis, b.meanSquare, b.meanSquareCoefficient,
                    b.signal.data(), b.makeUp.data(), count, b.hornFeed.data(), b.drumFeed.data(), b.bassFeed.data()});
    a.pushLines(count);
    b.pushLines(count);
}

void Rotary::pushLines(int count)
{
    chunkWrite = hornLine.writeIndex();
    hornLine.push(hornFeed.data(), count);
    drumLine.push(drumFeed.data(), count);
    bassLine.push(bassFeed.data(), count);
}

// The microphones over the chunk, a group of eight or sixteen samples at a time: each kind of path
// (a horn mouth's direct sound, its three images, the drum's direct sound with its image) over the
// whole group (see RotaryGeometry.inc), in the build for the processor at hand.
void Rotary::runMicrophones(int count)
{
    const PathJob job{count,
                      wholeGroups(count),
                      chunkWrite + 1,
                      samplesPerMetre,
                      bassDelay,
                      reflectionCoefficient,
                      hornAngles.data(),
                      drumAngles.data(),
                      sinTheta.data(),
                      cosTheta.data(),
                      sinPhi.data(),
                      cosPhi.data(),
                      hornDistance.data(),
                      hornX.data(),
                      hornY.data(),
                      drumDistance.data(),
                      drumX.data(),
                      drumY.data(),
                      hornLevels.data(),
                      drumLevels.data(),
                      hornLine.view(),
                      drumLine.view(),
                      bassLine.view(),
                      &hornGain,
                      &hornTone,
                      mouthTone,
                      reflectionState,
                      micLeft.data(),
                      micRight.data()};
    HWY_DYNAMIC_DISPATCH(rotaryPaths)(job);
}


} // namespace tvq
#endif // HWY_ONCE
