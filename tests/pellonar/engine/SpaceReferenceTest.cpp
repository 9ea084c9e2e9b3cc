/*
 * Drives the engine's space module and a plain reverb reference with the same input, settings and
 * clock, and demands bit-equal samples and state. The reference sums both channels to mono,
 * high-passes the sum, feeds it to early taps and up to three plates, and adds the weighted wet
 * signal to the buffers in place. Its prepare must come before run, since it sets the tap
 * distances, coefficients and plates that run reads. Between calls it carries filter states, kind
 * weights, modulation positions and a smoothed wet energy that decides when it may sleep. The test
 * cuts a rendering into sub-blocks of random length, so carried state is checked at irregular
 * boundaries.
 */
#include "PlateReference.h"
#include "ReferenceRendering.h"
#include "support/HighwayTargets.h"

#include "pellonar/engine/CatmullRom.h"
#include "pellonar/engine/ModuleHead.h"
#include "pellonar/engine/Moment.h"
#include "pellonar/engine/Settings.h"
#include "pellonar/engine/SignalHelpers.h"
#include "pellonar/engine/SpaceModule.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <memory>
#include <numbers>
#include <random>
#include <vector>

// The space module as first written, sample by sample, with the plate as first written (each
// plate processed one sample at a time inside the sample loop, the early reflections read tap by
// tap, every sine and power worked out on every call). The optimised module must reproduce it.
namespace pln::space_reference
{

using plate_reference::ReferencePlate;

struct ReferenceSpace : ModuleHead
{
    // These constants index kKindPlates, plates and weights alike, so their values and the order
    // of the table rows must change together.
    static constexpr int kBox = 0;
    static constexpr int kChamber = 1;
    static constexpr int kPlate = 2;
    static constexpr int kKinds = 3;
    static constexpr int kTaps = 4;

    // Box and Chamber share this one line: both are fed the same high-passed mono signal and
    // differ only in where they tap it.
    DelayLine early;
    std::array<int, kTaps> boxLeft{}, boxRight{}, chamberLeft{}, chamberRight{};
    float roomHighPass = 0.0f, roomHighPassState = 0.0f;
    float plateHighPass = 0.0f, plateHighPassState = 0.0f;
    std::array<ReferencePlate, kKinds> plates;
    // A negative first weight means that no kind has been taken yet; the next waking run then
    // jumps to the chosen kind instead of fading to it.
    std::array<float, kKinds> weights{-1.0f, 0.0f, 0.0f};
    // Smoothed mean square of the wet signal, taken before the mix. It keeps run working after the
    // level is off until the tail has died down.
    float energy = 0.0f;
    float energyCoefficient = 0.0f;

    void prepare(double sampleRate);
    void run(const Settings& settings, float* left, float* right, int count, const Moment& moment,
             float levelStart, float levelEnd);

    void clearRunningState();
    void setDecay(int kind, float rt);
    void moveModulation(int kind, double seconds, float kaputt, int count);
    // Expects a tap of at least 1, which tapSamples guarantees, so the argument to ago never goes
    // below 0. run pushes the current sample before it reads.
    float readEarly(int tap) const { return early.ago(tap - 1); }
};

namespace
{
struct Kind
{
    // The order matches the arguments that prepare hands to ReferencePlate::prepare after the
    // rate.
    float size, predelayMs, dampHz, inner;
};
constexpr Kind kKindPlates[ReferenceSpace::kKinds] = {
    {0.075f, 0.3f, 5200.0f, 0.0f},
    {0.32f, 1.5f, 6500.0f, 0.0f},
    {1.0f, 2.0f, 8500.0f, 0.5f},
};
// Left and right tap times differ, which gives the mono input a stereo image.
constexpr float kBoxLeftMs[ReferenceSpace::kTaps] = {0.7f, 1.6f, 2.4f, 3.5f};
constexpr float kBoxRightMs[ReferenceSpace::kTaps] = {1.1f, 1.9f, 2.9f, 4.1f};
constexpr float kChamberLeftMs[ReferenceSpace::kTaps] = {3.1f, 7.9f, 13.3f, 19.7f};
constexpr float kChamberRightMs[ReferenceSpace::kTaps] = {4.6f, 10.2f, 16.1f, 23.4f};
constexpr float kTapWeights[ReferenceSpace::kTaps] = {0.8f, 0.6f, 0.45f, 0.3f};
constexpr double kModulationHz[ReferencePlate::kLines] = {0.504, 0.632, 0.728, 0.8, 0.856, 0.952, 1.048, 1.144};

int tapSamples(float ms, double sampleRate)
{
    // Truncates to whole samples: 0.7 ms at 48000 Hz is 33.6, so 33. The floor of 1 keeps
    // readEarly in range at low rates.
    return std::max(1, static_cast<int>(ms * 0.001 * sampleRate));
}

int kindOf(int spaceType)
{
    // Out-of-range types still land on a kind: 0 and below give Box, 2 and above give Plate. The
    // test draws -1 as well.
    return spaceType < 1 ? ReferenceSpace::kBox : (spaceType == 1 ? ReferenceSpace::kChamber : ReferenceSpace::kPlate);
}
} // namespace

void ReferenceSpace::prepare(double rate)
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
        // The line has to reach the farthest tap of either kind on either side.
        longest = std::max({longest, boxLeft[k], boxRight[k], chamberLeft[k], chamberRight[k]});
    }
    int length = 4;
    // Doubles up to a power of two with 12 samples to spare. At 48000 Hz the longest tap is 1123,
    // so 1135 are needed and the length becomes 2048.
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
    clearRunningState();
    asleep = true;
}

void ReferenceSpace::clearRunningState()
{
    early.clear();
    roomHighPassState = 0.0f;
    plateHighPassState = 0.0f;
    for (ReferencePlate& plate : plates)
        plate.reset();
    display = 0.0f;
    energy = 0.0f;
    // Restores the marker for no kind taken, so waking from sleep starts fully on the kind then
    // chosen.
    weights = {-1.0f, 0.0f, 0.0f};
}

void ReferenceSpace::setDecay(int kind, float rt)
{
    ReferencePlate& plate = plates[static_cast<std::size_t>(kind)];
    // Sets each line's gain so that its recirculating signal falls 60 dB in rt seconds whatever
    // its length. A line of 2400 samples at 48000 Hz with rt 1 gets 10^-0.15, about 0.71.
    for (int i = 0; i < ReferencePlate::kLines; ++i)
        plate.gain[static_cast<std::size_t>(i)] =
            static_cast<float>(std::pow(10.0, -3.0 * plate.lineLength(i) / (rt * sampleRate)));
    // Longer decays get a smaller mix: rt 2 gives 0.4, rt 0.8 or less gives 1. Box stays at 1 for
    // any rt.
    plate.dampMix = kind == kBox ? 1.0f : std::clamp(0.8f / rt, 0.05f, 1.0f);
}

void ReferenceSpace::moveModulation(int kind, double seconds, float kaputt, int count)
{
    ReferencePlate& plate = plates[static_cast<std::size_t>(kind)];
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
    // One slow 0.3 Hz drift shared by all lines of the plate; it vanishes when kaputt is 0.
    const double wander = std::sin(twoPi * 0.3 * seconds) * wanderMs;
    // Limits the delay change to 0.05 samples per sample, 1.6 over a call of 32, so a jump in
    // kaputt or in the clock cannot make the delay leap.
    const float maxStep = 0.05f * static_cast<float>(count);
    for (int i = 0; i < ReferencePlate::kLines; ++i)
    {
        const auto k = static_cast<std::size_t>(i);
        const double targetMs = std::sin(twoPi * kModulationHz[i] * seconds + 0.83 * i) * depthMs + wander;
        const auto target = static_cast<float>(targetMs * 0.001 * sampleRate);
        // The old end point must be saved before the new one moves, so that this call starts where
        // the last one ended.
        plate.modOld[k] = plate.modNew[k];
        plate.modNew[k] = moveToward(plate.modNew[k], target, maxStep);
    }
}

void ReferenceSpace::run(const Settings& settings, float* left, float* right, int count, const Moment& moment,
                         float levelStart, float levelEnd)
{
    // Both conditions are needed: with the level off but energy left, the tail must still ring
    // out. On this path the buffers stay untouched.
    if (levelsOff(levelStart, levelEnd) && energy < 1e-10f)
    {
        if (fallAsleep())
            clearRunningState();
        return;
    }
    asleep = false;

    const int chosen = kindOf(settings.spaceType);
    std::array<float, kKinds> before{};
    std::array<float, kKinds> after{};
    // First run after a clear: the chosen kind gets full weight at once, so before and after are
    // equal and nothing fades.
    if (weights[0] < 0.0f)
        for (int kind = 0; kind < kKinds; ++kind)
            weights[static_cast<std::size_t>(kind)] = kind == chosen ? 1.0f : 0.0f;
    // A full change of kind takes 80 ms however the calls are cut: 32 samples at 48000 Hz move a
    // weight by 1/120.
    const float maxStep = static_cast<float>(count / (0.08f * sampleRate));
    std::array<bool, kKinds> active{};
    for (int kind = 0; kind < kKinds; ++kind)
    {
        const auto k = static_cast<std::size_t>(kind);
        before[k] = weights[k];
        weights[k] = moveToward(weights[k], kind == chosen ? 1.0f : 0.0f, maxStep);
        after[k] = weights[k];
        // Looking at both ends keeps a kind running through the call in which it fades to 0, and
        // starts one that is just leaving 0.
        active[k] = before[k] > 0.0f || after[k] > 0.0f;
    }

    const float kaputt = moment.kaputt;
    const float size = std::clamp(settings.spaceSize, 0.0f, 1.0f);
    // Size maps exponentially to decay time: 0 gives 0.1 s, 0.5 about 0.77 s and 1 gives 6 s.
    // Kaputt 1 stretches these by 1.8.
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
        // Runs from 0 to just under 1; the next call's start supplies the end value. With count 0
        // the loop is skipped, so nothing divides by zero.
        const float t = static_cast<float>(n) / static_cast<float>(count);
        // The level scales only what enters the reverb, so switching off leaves the dry signal and
        // the ringing tail alone. Both channels are read here before either is overwritten below.
        const float in = (left[n] + right[n]) * 0.5f * levelAt(levelStart, levelEnd, n, count);
        // The state follows the low end of the input; subtracting it leaves the high-passed
        // signal.
        roomHighPassState += roomHighPass * (in - roomHighPassState);
        const float x = in - roomHighPassState;

        // One push per sample, ahead of the taps, even when Box and Chamber both sound during a
        // crossfade; a second push would halve the tap times.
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
            // Plate filters the raw mono input with its own 150 Hz pole rather than taking x, and
            // uses no early taps.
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

    // The meter follows the wet level even at mix 0, through the added 0.3. Energy 0.01 at mix 0.8
    // shows 3 * 0.1 * 1.1 = 0.33.
    display = std::clamp(3.0f * std::sqrt(energy) * (mix + 0.3f), 0.0f, 1.0f);
}

} // namespace pln::space_reference

namespace
{

using pln::reference::Stereo;

// What the settings and the moment do over a rendering: kinds, sizes, kaputt and on-levels change
// now and then, sub-blocks have random lengths (0 included), and the seconds clock runs on.
struct Script
{
    // Seeds both the input signal and the random script, so a failing run can be repeated exactly.
    std::uint32_t seed;
    double rate;
    int blocks;
    bool changeKinds, changeSizes, changeKaputt, switchOff;
    int longest; // the longest sub-block
    bool best; // the best build this processor runs, else the baseline one
};

void compare(const Script& s)
{
    // Chosen before the module is created and held until compare returns, so preparation and all
    // calls use the same build.
    const cskl::test::ScopedTarget choice(s.best ? cskl::test::runnableTargets().front() : cskl::test::baselineTarget());
    auto space = std::make_unique<pln::SpaceState>();
    auto reference = std::make_unique<pln::space_reference::ReferenceSpace>();
    space->prepare(s.rate);
    reference->prepare(s.rate);

    const Stereo input = pln::reference::loudQuietSilent(s.blocks * 32, s.rate, s.seed);
    Stereo out = input, expected = input;
    std::mt19937 random(s.seed);
    pln::Settings settings;
    settings.spaceType = 2;
    settings.spaceSize = 0.7f;
    settings.spaceMix = 0.8f;
    pln::Moment moment;
    moment.seconds = 1234.5;
    float level = 1.0f;
    bool sameState = true;
    int start = 0;
    while (start < input.size())
    {
        // Lengths run from 0 to longest, cut to what is left. A length of 0 still calls both
        // modules but moves neither the position nor the clock.
        const int count = std::min(static_cast<int>(random() % static_cast<unsigned>(s.longest + 1)), input.size() - start);
        // The flag is tested first, so a script that keeps a setting fixed draws no number for it.
        if (s.changeKinds && random() % 40 == 0)
            settings.spaceType = static_cast<int>(random() % 4) - 1;
        if (s.changeSizes && random() % 30 == 0)
            settings.spaceSize = static_cast<float>(random() % 1000) / 999.0f;
        if (s.changeKaputt && random() % 30 == 0)
            moment.kaputt = static_cast<float>(random() % 5) * 0.25f;
        float nextLevel = level;
        // A switch ramps the level from one end to the other within a single sub-block; later ones
        // hold the new level.
        if (s.switchOff && random() % 60 == 0)
            nextLevel = level > 0.0f ? 0.0f : 1.0f;
        const auto i = static_cast<std::size_t>(start);
        space->run(settings, out.left.data() + i, out.right.data() + i, count, moment, level, nextLevel);
        reference->run(settings, expected.left.data() + i, expected.right.data() + i, count, moment, level, nextLevel);
        // Once false this stays false, so a passing state difference counts even if the two agree
        // again at the end.
        sameState = sameState && space->energy == reference->energy && space->display == reference->display &&
                    space->asleep == reference->asleep && space->weights == reference->weights;
        level = nextLevel;
        moment.seconds += count / s.rate;
        start += count;
    }
    EXPECT_TRUE(pln::reference::allFinite(out));
    EXPECT_TRUE(sameState);
    const float worst = pln::reference::maxDifference(out, expected);
    // Zero tolerance: a different order of float operations that changes even the last bit fails
    // here.
    EXPECT_EQ(worst, 0.0f);
    std::printf("space seed %u at %.0f Hz: max difference %.3g\n", s.seed, s.rate, worst);
}

} // namespace

TEST(SpaceReference, ComputesTheSameSamplesAsThePlainModule)
{
    // Fields follow Script's order: seed, rate, blocks of 32 samples, the four change flags,
    // longest sub-block, build. The first script gives 96000 samples, or 2 s.
    const Script scripts[] = {
        {1u, 48000.0, 3000, false, false, false, false, 32, true}, // Plate alone, sub-blocks of any length
        {2u, 48000.0, 6000, true, true, true, false, 32, true},    // kinds crossfading, sizes and kaputt moving
        {3u, 44100.0, 6000, true, true, true, true, 32, true},     // and switched off and on, tails and sleep
        {4u, 96000.0, 4000, true, false, true, true, 32, true},
        {5u, 22050.0, 3000, true, true, true, true, 70, true},     // calls longer than the module's passes
        {6u, 48000.0, 6000, true, true, true, true, 32, false},    // the baseline build
    };
    for (const Script& s : scripts)
        compare(s);
}
