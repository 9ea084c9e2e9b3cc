/*
 * Computes a plate reverb one sample at a time in plain scalar steps, as the yardstick that tests
 * run beside pln::Plate. The input passes the predelay and four all-pass diffusers in series, then
 * feeds eight modulated delay lines, whose damped outputs are summed to left and right, scaled by
 * their gains and mixed back into the lines. prepare sizes the rings, so it has to come before
 * process. Within a sample the eight lines are read before any is written, because the mixing
 * needs their outputs together.
 */
#include "PlateReference.h"

#include "pellonar/engine/CatmullRom.h"

#include <algorithm>
#include <cmath>

namespace pln::plate_reference
{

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

// Ring indices wrap with a bit mask, which works only for power-of-two lengths; a minimum of 24
// gives 32.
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
    // Three passes with spans 1, 2 and 4. Nothing is scaled here, so a single 1 comes out as eight
    // values of magnitude 1 and process has to apply kHadamardScale.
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
        // The taps are read before the current sample is written, so 1 is the newest sample and 0
        // would be the slot about to be overwritten. A line of 83.16 samples gets 0.21 * 83.16 =
        // 17.46, cut to 17.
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
    // One-pole low-pass coefficient; 8500 Hz at 48 kHz gives 1 - exp(-1.113), about 0.671. The
    // corner is held to 0.45 of the sample rate, below Nyquist.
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
    // The mask also wraps a negative difference: write 0, tap 1 and mask 31 give slot 31.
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
        // The slot at write is not filled yet, so the extra 1 makes the all-pass delay stage.delay
        // + 1 samples.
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
        // At t = 0 this equals modOld, so sub-blocks join without a jump when the owner first
        // moves modNew into modOld.
        const float mod = modOld[i] + (modNew[i] - modOld[i]) * t;
        // A modulation deeper than a short line would read ahead of the write index into stale
        // samples; keep the read inside the written part of the ring.
        const float delay = std::clamp(line.length + mod, 4.0f, static_cast<float>(line.ring.mask + 1 - 4));
        const float e = readCatmullRom(line.ring.buffer.data(), line.ring.mask, line.ring.write, delay);
        line.damp += dampCoefficient * (e - line.damp);
        // The low-pass state runs on even when dampMix is 0, so raising dampMix later starts from
        // a current state.
        out[i] = line.damp + (e - line.damp) * keep;
    }

    // Taken before the gains, so a line with gain 0 is still heard once.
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
        // With the scale, mixing keeps the energy: a single output of 1 puts 0.354 into each line,
        // and 8 * 0.125 = 1.
        ring.buffer[static_cast<std::size_t>(ring.write)] = kHadamardScale * out[i] + diffused;
        ring.write = (ring.write + 1) & ring.mask;
    }
}

} // namespace pln::plate_reference
