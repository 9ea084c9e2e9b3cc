#include "ReferenceRendering.h"

#include "pellonar/engine/CatmullRom.h"
#include "pellonar/engine/Plate.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

// The plate as first written (std::floor in every line read, the Hadamard transform as loops),
// kept to check that the optimised plate computes the same samples.
namespace pln::plate_reference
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
        // samples; keep the read inside the written part of the ring.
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

} // namespace pln::plate_reference

namespace
{

struct Case
{
    float size, predelayMs, dampHz, inner;
    float gain, dampMix, modDepth; // modDepth: samples of line modulation, changing per block
};

void compare(const Case& c, bool eightLanes)
{
    constexpr double rate = 48000.0;
    auto plate = std::make_unique<pln::Plate>();
    auto reference = std::make_unique<pln::plate_reference::ReferencePlate>();
    plate->prepare(rate, c.size, c.predelayMs, c.dampHz, c.inner);
    plate->useEightLanes(eightLanes);
    reference->prepare(rate, c.size, c.predelayMs, c.dampHz, c.inner);

    const pln::reference::Stereo input = pln::reference::loudQuietSilent(3 * 48000, rate, 31u);
    float worst = 0.0f;
    bool finite = true;
    for (int start = 0, block = 0; start < input.size(); start += 32, ++block)
    {
        for (int i = 0; i < pln::Plate::kLines; ++i)
        {
            const auto k = static_cast<std::size_t>(i);
            const float mod = c.modDepth * std::sin(0.01f * static_cast<float>(block) * (1.0f + 0.1f * i));
            plate->gain[k] = reference->gain[k] = c.gain;
            plate->modOld[k] = plate->modNew[k];
            plate->modNew[k] = mod;
            reference->modOld[k] = reference->modNew[k];
            reference->modNew[k] = mod;
        }
        plate->dampMix = reference->dampMix = c.dampMix;
        for (int n = start; n < std::min(start + 32, input.size()); ++n)
        {
            const float t = static_cast<float>(n - start) / 32.0f;
            const float x = input.left[static_cast<std::size_t>(n)];
            float l = 0.0f, r = 0.0f, lr = 0.0f, rr = 0.0f;
            plate->process(x, t, l, r);
            reference->process(x, t, lr, rr);
            finite = finite && std::isfinite(l) && std::isfinite(r);
            worst = std::max({worst, std::abs(l - lr), std::abs(r - rr)});
        }
    }
    EXPECT_TRUE(finite);
    // Truncation equals floor for these positive delays and the butterflies run in the same order.
    EXPECT_EQ(worst, 0.0f) << "size " << c.size;
    std::printf("plate size %.3f inner %.1f, %s: max difference %.3g\n", c.size, c.inner,
                plate->usesEightLanes() ? "eight lanes" : "four lanes", worst);
}

} // namespace

// One sample at a time, with the four-lane and (where the processor has it) the eight-lane loop.
TEST(PlateReference, ComputesTheSameSamplesAsThePlainPlate)
{
    const Case cases[] = {
        {0.075f, 0.3f, 5200.0f, 0.0f, 0.7f, 1.0f, 0.5f},
        {0.32f, 1.5f, 6500.0f, 0.0f, 0.9f, 0.3f, 3.0f},
        {1.0f, 2.0f, 8500.0f, 0.5f, 0.97f, 0.05f, 20.0f},
        {1.0f, 0.0f, 8500.0f, 0.5f, 1.0f, 0.0f, 0.0f},
    };
    for (const Case& c : cases)
        for (const bool eightLanes : {false, true})
            compare(c, eightLanes);
}

namespace
{

// The same comparison with the plate processing runs of samples: sub-blocks of every length from
// 1 to 45 (longer than one of the plate's passes too), t stepping through each sub-block. Both
// builds of the feedback loop are checked (the eight-lane one where the processor has it).
void compareRuns(const Case& c, bool eightLanes)
{
    constexpr double rate = 48000.0;
    auto plate = std::make_unique<pln::Plate>();
    auto reference = std::make_unique<pln::plate_reference::ReferencePlate>();
    plate->prepare(rate, c.size, c.predelayMs, c.dampHz, c.inner);
    plate->useEightLanes(eightLanes);
    reference->prepare(rate, c.size, c.predelayMs, c.dampHz, c.inner);

    const pln::reference::Stereo input = pln::reference::loudQuietSilent(3 * 48000, rate, 37u);
    std::vector<float> t(64), left(64), right(64);
    float worst = 0.0f;
    bool finite = true;
    for (int start = 0, block = 0; start < input.size(); ++block)
    {
        const int count = std::min(1 + block % 45, input.size() - start);
        for (int i = 0; i < pln::Plate::kLines; ++i)
        {
            const auto k = static_cast<std::size_t>(i);
            const float mod = c.modDepth * std::sin(0.01f * static_cast<float>(block) * (1.0f + 0.1f * i));
            plate->gain[k] = reference->gain[k] = c.gain;
            plate->modOld[k] = plate->modNew[k];
            plate->modNew[k] = mod;
            reference->modOld[k] = reference->modNew[k];
            reference->modNew[k] = mod;
        }
        plate->dampMix = reference->dampMix = c.dampMix;
        for (int n = 0; n < count; ++n)
            t[static_cast<std::size_t>(n)] = static_cast<float>(n) / static_cast<float>(count);
        plate->process(input.left.data() + start, t.data(), left.data(), right.data(), count);
        for (int n = 0; n < count; ++n)
        {
            const auto k = static_cast<std::size_t>(n);
            float lr = 0.0f, rr = 0.0f;
            reference->process(input.left[static_cast<std::size_t>(start + n)], t[k], lr, rr);
            finite = finite && std::isfinite(left[k]) && std::isfinite(right[k]);
            worst = std::max({worst, std::abs(left[k] - lr), std::abs(right[k] - rr)});
        }
        start += count;
    }
    EXPECT_TRUE(finite);
    EXPECT_EQ(worst, 0.0f) << "size " << c.size;
    std::printf("plate runs, size %.3f inner %.1f, %s: max difference %.3g\n", c.size, c.inner,
                plate->usesEightLanes() ? "eight lanes" : "four lanes", worst);
}

} // namespace

TEST(PlateReference, RunsOfSamplesComputeTheSameSamplesAsThePlainPlate)
{
    const Case cases[] = {
        {0.075f, 0.3f, 5200.0f, 0.0f, 0.7f, 1.0f, 0.5f},
        {0.075f, 0.3f, 5200.0f, 0.0f, 0.9f, 1.0f, 150.0f}, // modulation past the line lengths: reads at 4
        {0.32f, 1.5f, 6500.0f, 0.0f, 0.9f, 0.3f, 3.0f},
        {1.0f, 2.0f, 8500.0f, 0.5f, 0.97f, 0.05f, 20.0f},
        {1.0f, 0.0f, 8500.0f, 0.5f, 1.0f, 0.0f, 0.0f},
        {0.02f, 0.0f, 8500.0f, 0.5f, 0.9f, 0.2f, 4.0f}, // extra taps closer than one pass
    };
    for (const Case& c : cases)
        for (const bool eightLanes : {false, true})
            compareRuns(c, eightLanes);
}
