#include "ReferenceRendering.h"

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

class ReferencePlate
{
public:
    static constexpr int kLines = 8;
    static constexpr int kDiffusers = 4;

    ReferencePlate() = default;
    ~ReferencePlate() = default;
    ReferencePlate(const ReferencePlate&) = delete;
    ReferencePlate& operator=(const ReferencePlate&) = delete;

    // Sizes and clears every line for the rate and size (allocates), then resets.
    void prepare(double sampleRate, float size, float predelayMs, float dampHz, float inner);

    // Zeroes every line, the predelay and the diffusers with their write indices, the modulation
    // and the damping states. Gains, dampMix and the sizes stay.
    void reset();

    // One sample. t (0..1) is the sample's place in the owner's sub-block; it ramps each line's
    // modulation from modOld to modNew.
    void process(float input, float t, float& left, float& right);

    // Written by the owner before processing.
    std::array<float, kLines> gain{};   // feedback gain of each line
    std::array<float, kLines> modOld{}; // extra delay in samples at the previous call
    std::array<float, kLines> modNew{}; // extra delay in samples at this call
    float dampMix = 0.0f;               // 0 leaves the lines undamped, 1 fully damped

    double sampleRate() const { return rate; }
    float size() const { return sizeScale; }
    float lineLength(int line) const { return lines[static_cast<std::size_t>(line)].length; }
    int predelaySamples() const { return predelay.delay; }
    int diffuserDelay(int stage) const { return diffusers[static_cast<std::size_t>(stage)].delay; }

private:
    struct Ring
    {
        std::vector<float> buffer;
        int mask = 0;
        int write = 0;

        void allocate(int minimumLength);
        void clear();
    };

    struct Line
    {
        Ring ring;
        float length = 0.0f; // nominal length in samples
        int tapLeft = 1;
        int tapRight = 1;
        float damp = 0.0f; // damping low-pass state
    };

    struct FixedDelay
    {
        Ring ring;
        int delay = 0;
    };

    float readTap(const Line& line, int tap) const;

    double rate = 48000.0;
    float sizeScale = 1.0f;
    float innerLevel = 0.0f;
    float dampCoefficient = 1.0f;
    std::array<Line, kLines> lines;
    FixedDelay predelay;
    std::array<FixedDelay, kDiffusers> diffusers;
};

namespace
{
// Nominal line lengths in milliseconds at size 1.
constexpr std::array<float, ReferencePlate::kLines> kPlateMs{23.1f, 27.7f, 31.3f, 36.9f, 41.3f, 45.7f, 51.1f, 57.7f};
// Extra output taps as fractions of each line's length.
constexpr std::array<float, ReferencePlate::kLines> kInnerL{0.21f, 0.63f, 0.37f, 0.79f, 0.29f, 0.55f, 0.43f, 0.71f};
constexpr std::array<float, ReferencePlate::kLines> kInnerR{0.57f, 0.27f, 0.73f, 0.33f, 0.67f, 0.23f, 0.81f, 0.47f};
// Diffuser delays in milliseconds at size 1, in signal order.
constexpr std::array<double, ReferencePlate::kDiffusers> kDiffuserMs{4.7, 3.6, 12.7, 9.3};

constexpr float kDiffusion = 0.6f;
constexpr float kHadamardScale = 0.35355338f; // 1/sqrt(8) keeps the mixing matrix orthogonal

int powerOfTwoAtLeast(int minimum)
{
    int length = 4;
    while (length < minimum)
        length *= 2;
    return length;
}

// In-place 8-point Walsh-Hadamard transform in Sylvester order: H[k][j] = -1 when k AND j has an
// odd number of set bits.
void hadamard8(std::array<float, ReferencePlate::kLines>& v)
{
    for (std::size_t span = 1; span < v.size(); span *= 2)
        for (std::size_t start = 0; start < v.size(); start += 2 * span)
            for (std::size_t k = start; k < start + span; ++k)
            {
                const float a = v[k];
                const float b = v[k + span];
                v[k] = a + b;
                v[k + span] = a - b;
            }
}
} // namespace

void ReferencePlate::Ring::allocate(int minimumLength)
{
    const int length = powerOfTwoAtLeast(minimumLength);
    buffer.assign(static_cast<std::size_t>(length), 0.0f);
    mask = length - 1;
    write = 0;
}

void ReferencePlate::Ring::clear()
{
    std::fill(buffer.begin(), buffer.end(), 0.0f);
    write = 0;
}

void ReferencePlate::prepare(double sampleRate, float size, float predelayMs, float dampHz, float inner)
{
    rate = sampleRate;
    sizeScale = size;
    innerLevel = inner;

    for (std::size_t i = 0; i < lines.size(); ++i)
    {
        Line& line = lines[i];
        line.length = static_cast<float>(sampleRate * (size * kPlateMs[i] * 0.001f));
        // Room for up to 9 ms of modulation beyond the nominal length.
        line.ring.allocate(static_cast<int>(line.length + 0.009 * sampleRate) + 8);
        line.tapLeft = std::max(1, static_cast<int>(kInnerL[i] * line.length));
        line.tapRight = std::max(1, static_cast<int>(kInnerR[i] * line.length));
    }

    predelay.delay = static_cast<int>(predelayMs * 0.001 * sampleRate);
    predelay.ring.allocate(predelay.delay + 10);
    for (std::size_t k = 0; k < diffusers.size(); ++k)
    {
        FixedDelay& stage = diffusers[k];
        stage.delay = static_cast<int>(size * kDiffuserMs[k] * 0.001 * sampleRate);
        stage.ring.allocate(stage.delay + 10);
    }

    const double pi = 3.14159265358979323846;
    dampCoefficient = static_cast<float>(1.0 - std::exp(-2.0 * pi * std::min(0.45 * sampleRate, double(dampHz)) / sampleRate));

    reset();
}

void ReferencePlate::reset()
{
    for (Line& line : lines)
    {
        line.ring.clear();
        line.damp = 0.0f;
    }
    predelay.ring.clear();
    for (FixedDelay& stage : diffusers)
        stage.ring.clear();
    modOld.fill(0.0f);
    modNew.fill(0.0f);
}

float ReferencePlate::readTap(const Line& line, int tap) const
{
    return line.ring.buffer[static_cast<std::size_t>((line.ring.write - tap) & line.ring.mask)];
}

void ReferencePlate::process(float input, float t, float& left, float& right)
{
    // Predelay: the value written `delay` samples ago (the input itself for a delay of 0).
    Ring& pre = predelay.ring;
    pre.buffer[static_cast<std::size_t>(pre.write)] = input;
    float x = pre.buffer[static_cast<std::size_t>((pre.write - predelay.delay) & pre.mask)];
    pre.write = (pre.write + 1) & pre.mask;

    for (FixedDelay& stage : diffusers)
    {
        Ring& ring = stage.ring;
        const float z = ring.buffer[static_cast<std::size_t>((ring.write - stage.delay - 1) & ring.mask)];
        const float v = x + kDiffusion * z;
        ring.buffer[static_cast<std::size_t>(ring.write)] = v;
        ring.write = (ring.write + 1) & ring.mask;
        x = z - kDiffusion * v;
    }
    const float diffused = x;

    std::array<float, kLines> out{};
    const float keep = 1.0f - dampMix;
    for (std::size_t i = 0; i < lines.size(); ++i)
    {
        Line& line = lines[i];
        const float mod = modOld[i] + (modNew[i] - modOld[i]) * t;
        // A modulation deeper than a short line would read ahead of the write index into stale
        // samples; keep the read among the written samples of the ring.
        const float delay = std::clamp(line.length + mod, 4.0f, static_cast<float>(line.ring.mask + 1 - 4));
        const float e = readCatmullRom(line.ring.buffer.data(), line.ring.mask, line.ring.write, delay);
        line.damp += dampCoefficient * (e - line.damp);
        out[i] = line.damp + (e - line.damp) * keep;
    }

    left = out[0] + out[2] + out[4] + out[6];
    right = out[1] + out[3] + out[5] + out[7];

    if (innerLevel > 0.0f)
    {
        const auto l = [this](std::size_t i) { return readTap(lines[i], lines[i].tapLeft); };
        const auto r = [this](std::size_t i) { return readTap(lines[i], lines[i].tapRight); };
        left += innerLevel * (l(0) - l(1) + l(2) - l(3) - l(4) + l(5) - l(6) + l(7));
        right += innerLevel * (-r(0) + r(1) + r(2) - r(3) + r(4) - r(5) - r(6) + r(7));
    }

    for (std::size_t i = 0; i < out.size(); ++i)
        out[i] *= gain[i];
    hadamard8(out);
    for (std::size_t i = 0; i < lines.size(); ++i)
    {
        Ring& ring = lines[i].ring;
        ring.buffer[static_cast<std::size_t>(ring.write)] = kHadamardScale * out[i] + diffused;
        ring.write = (ring.write + 1) & ring.mask;
    }
}


struct ReferenceSpace : ModuleHead
{
    static constexpr int kBox = 0;
    static constexpr int kChamber = 1;
    static constexpr int kPlate = 2;
    static constexpr int kKinds = 3;
    static constexpr int kTaps = 4;

    DelayLine early;
    std::array<int, kTaps> boxLeft{}, boxRight{}, chamberLeft{}, chamberRight{};
    float roomHighPass = 0.0f, roomHighPassState = 0.0f;
    float plateHighPass = 0.0f, plateHighPassState = 0.0f;
    std::array<ReferencePlate, kKinds> plates;
    std::array<float, kKinds> weights{-1.0f, 0.0f, 0.0f};
    float energy = 0.0f;
    float energyCoefficient = 0.0f;

    void prepare(double sampleRate);
    void run(const Settings& settings, float* left, float* right, int count, const Moment& moment,
             float levelStart, float levelEnd);

    void clearRunningState();
    void setDecay(int kind, float rt);
    void moveModulation(int kind, double seconds, float kaputt, int count);
    float readEarly(int tap) const { return early.ago(tap - 1); }
};

namespace
{
struct Kind
{
    float size, predelayMs, dampHz, inner;
};
constexpr Kind kKindPlates[ReferenceSpace::kKinds] = {
    {0.075f, 0.3f, 5200.0f, 0.0f},
    {0.32f, 1.5f, 6500.0f, 0.0f},
    {1.0f, 2.0f, 8500.0f, 0.5f},
};
constexpr float kBoxLeftMs[ReferenceSpace::kTaps] = {0.7f, 1.6f, 2.4f, 3.5f};
constexpr float kBoxRightMs[ReferenceSpace::kTaps] = {1.1f, 1.9f, 2.9f, 4.1f};
constexpr float kChamberLeftMs[ReferenceSpace::kTaps] = {3.1f, 7.9f, 13.3f, 19.7f};
constexpr float kChamberRightMs[ReferenceSpace::kTaps] = {4.6f, 10.2f, 16.1f, 23.4f};
constexpr float kTapWeights[ReferenceSpace::kTaps] = {0.8f, 0.6f, 0.45f, 0.3f};
constexpr double kModulationHz[ReferencePlate::kLines] = {0.504, 0.632, 0.728, 0.8, 0.856, 0.952, 1.048, 1.144};

int tapSamples(float ms, double sampleRate)
{
    return std::max(1, static_cast<int>(ms * 0.001 * sampleRate));
}

int kindOf(int spaceType)
{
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
    weights = {-1.0f, 0.0f, 0.0f};
}

void ReferenceSpace::setDecay(int kind, float rt)
{
    ReferencePlate& plate = plates[static_cast<std::size_t>(kind)];
    for (int i = 0; i < ReferencePlate::kLines; ++i)
        plate.gain[static_cast<std::size_t>(i)] =
            static_cast<float>(std::pow(10.0, -3.0 * plate.lineLength(i) / (rt * sampleRate)));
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
    const double wander = std::sin(twoPi * 0.3 * seconds) * wanderMs;
    const float maxStep = 0.05f * static_cast<float>(count);
    for (int i = 0; i < ReferencePlate::kLines; ++i)
    {
        const auto k = static_cast<std::size_t>(i);
        const double targetMs = std::sin(twoPi * kModulationHz[i] * seconds + 0.83 * i) * depthMs + wander;
        const auto target = static_cast<float>(targetMs * 0.001 * sampleRate);
        plate.modOld[k] = plate.modNew[k];
        plate.modNew[k] = moveToward(plate.modNew[k], target, maxStep);
    }
}

void ReferenceSpace::run(const Settings& settings, float* left, float* right, int count, const Moment& moment,
                         float levelStart, float levelEnd)
{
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
    if (weights[0] < 0.0f)
        for (int kind = 0; kind < kKinds; ++kind)
            weights[static_cast<std::size_t>(kind)] = kind == chosen ? 1.0f : 0.0f;
    const float maxStep = static_cast<float>(count / (0.08f * sampleRate));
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

} // namespace pln::space_reference

namespace
{

using pln::reference::Stereo;

// What the settings and the moment do over a rendering: kinds, sizes, kaputt and on-levels change
// now and then, sub-blocks have random lengths (0 included), and the seconds clock runs on.
struct Script
{
    std::uint32_t seed;
    double rate;
    int blocks;
    bool changeKinds, changeSizes, changeKaputt, switchOff;
    int longest; // the longest sub-block
    bool eightLanes; // the plates' eight-lane loop where the processor has it
};

void compare(const Script& s)
{
    auto space = std::make_unique<pln::SpaceState>();
    auto reference = std::make_unique<pln::space_reference::ReferenceSpace>();
    space->prepare(s.rate);
    reference->prepare(s.rate);
    for (pln::Plate& plate : space->plates)
        plate.useEightLanes(s.eightLanes);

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
        const int count = std::min(static_cast<int>(random() % static_cast<unsigned>(s.longest + 1)), input.size() - start);
        if (s.changeKinds && random() % 40 == 0)
            settings.spaceType = static_cast<int>(random() % 4) - 1;
        if (s.changeSizes && random() % 30 == 0)
            settings.spaceSize = static_cast<float>(random() % 1000) / 999.0f;
        if (s.changeKaputt && random() % 30 == 0)
            moment.kaputt = static_cast<float>(random() % 5) * 0.25f;
        float nextLevel = level;
        if (s.switchOff && random() % 60 == 0)
            nextLevel = level > 0.0f ? 0.0f : 1.0f;
        const auto i = static_cast<std::size_t>(start);
        space->run(settings, out.left.data() + i, out.right.data() + i, count, moment, level, nextLevel);
        reference->run(settings, expected.left.data() + i, expected.right.data() + i, count, moment, level, nextLevel);
        sameState = sameState && space->energy == reference->energy && space->display == reference->display &&
                    space->asleep == reference->asleep && space->weights == reference->weights;
        level = nextLevel;
        moment.seconds += count / s.rate;
        start += count;
    }
    EXPECT_TRUE(pln::reference::allFinite(out));
    EXPECT_TRUE(sameState);
    const float worst = pln::reference::maxDifference(out, expected);
    EXPECT_EQ(worst, 0.0f);
    std::printf("space seed %u at %.0f Hz: max difference %.3g\n", s.seed, s.rate, worst);
}

} // namespace

TEST(SpaceReference, ComputesTheSameSamplesAsThePlainModule)
{
    const Script scripts[] = {
        {1u, 48000.0, 3000, false, false, false, false, 32, true}, // Plate alone, sub-blocks of any length
        {2u, 48000.0, 6000, true, true, true, false, 32, true},    // kinds crossfading, sizes and kaputt moving
        {3u, 44100.0, 6000, true, true, true, true, 32, true},     // and switched off and on, tails and sleep
        {4u, 96000.0, 4000, true, false, true, true, 32, true},
        {5u, 22050.0, 3000, true, true, true, true, 70, true},     // calls longer than the module's passes
        {6u, 48000.0, 6000, true, true, true, true, 32, false},    // the plates' four-lane loop
    };
    for (const Script& s : scripts)
        compare(s);
}
