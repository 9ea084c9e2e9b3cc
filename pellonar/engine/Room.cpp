#include "Room.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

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

// The sample written `delay` samples before `now` (delay 0 is the slot `now` writes).
inline float ago(const std::vector<float>& buffer, std::uint32_t mask, std::uint32_t now, std::uint32_t delay)
{
    return buffer[(now - delay) & mask];
}

// All-pass with coefficient g around a line whose output d was read before: v = x - g*d is
// stored at `now`, y = d + g*v.
inline float allPass(std::vector<float>& buffer, std::uint32_t mask, std::uint32_t now, float x, float d, float g)
{
    const float v = x - g * d;
    buffer[now & mask] = v;
    return d + g * v;
}

// `count` consecutive samples of a line from position `from` on, and back. Reads may fill the
// rest of the last group of four.
TVQ_INLINE void readRun(const float* buffer, std::uint32_t mask, std::uint32_t from, float* out, int count)
{
    const std::uint32_t start = from & mask;
    const auto groups = static_cast<std::uint32_t>((count + kLanes - 1) / kLanes * kLanes);
    if (start + groups <= mask + 1)
    {
        for (std::uint32_t n = 0; n < groups; n += kLanes)
            storeLanes(out + n, loadLanes(buffer + start + n));
        return;
    }
    for (std::uint32_t n = 0; n < static_cast<std::uint32_t>(count); ++n)
        out[n] = buffer[(start + n) & mask];
}

TVQ_INLINE void readRun(const std::vector<float>& buffer, std::uint32_t mask, std::uint32_t from, float* out, int count)
{
    readRun(buffer.data(), mask, from, out, count);
}

TVQ_INLINE void writeRun(std::vector<float>& buffer, std::uint32_t mask, std::uint32_t at, const float* in, int count)
{
    const std::uint32_t start = at & mask;
    const auto whole = static_cast<std::uint32_t>(count / kLanes * kLanes);
    float* out = buffer.data();
    if (start + static_cast<std::uint32_t>(count) <= mask + 1)
    {
        for (std::uint32_t n = 0; n < whole; n += kLanes)
            storeLanes(out + start + n, loadLanes(in + n));
        for (std::uint32_t n = whole; n < static_cast<std::uint32_t>(count); ++n)
            out[start + n] = in[n];
        return;
    }
    for (std::uint32_t n = 0; n < static_cast<std::uint32_t>(count); ++n)
        out[(start + n) & mask] = in[n];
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
    // Room for a whole block written after its reads.
    buffer.assign(static_cast<std::size_t>(powerOfTwoAtLeast(longestDelay + 2 + kMaxBlock)), 0.0f);
    mask = static_cast<std::uint32_t>(buffer.size()) - 1;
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
        reads[t] = {line.buffer.data(), line.mask, static_cast<std::uint32_t>(std::max(1, scaled(taps[t].published))),
                    taps[t].sign};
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

    // Blocks may be as long as the shortest way a sample travels from one line back into the
    // same or another line's reads.
    shortestDelay = std::numeric_limits<int>::max();
    for (const int d : diffuserDelays)
        shortestDelay = std::min(shortestDelay, d);
    for (const Half& half : halves)
    {
        shortestDelay = std::min(shortestDelay, half.modulatedDelay - static_cast<int>(excursion) - 1);
        for (const int d : half.lengths)
            shortestDelay = std::min(shortestDelay, d);
    }
    for (const auto* taps : {&leftTaps, &rightTaps})
        for (const TapRead& tap : *taps)
            shortestDelay = std::min(shortestDelay, static_cast<int>(tap.offset));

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
    decay = decayTarget;
    now = 0;
}

void Room::process(const float* input, float* left, float* right, int count)
{
    while (count > 0)
    {
        const int piece = std::min(count, kMaxBlock);
        if (piece <= shortestDelay)
            processBlock(input, left, right, piece);
        else
            processSampleBySample(input, left, right, piece);
        input += piece;
        left += piece;
        right += piece;
        count -= piece;
    }
}

// The same steps as processSampleBySample, each over the whole block: no line is read in the
// block where a sample of the block was written, so every read can be taken before the writes.
// The four-lane loops run over whole groups; the arrays are sized for that.
void Room::processBlock(const float* input, float* left, float* right, int count)
{
    const std::uint32_t t0 = now;
    const int groups = (count + kLanes - 1) / kLanes * kLanes;
    // Scratch kept between calls: its stale values fill the rest of the last group harmlessly.
    Block& x = scratch[0];
    Block& y = scratch[1];
    Block& d = scratch[2];
    Block& wetLeft = scratch[3];
    Block& wetRight = scratch[4];
    Block& fromFirst = scratch[5];
    Block& fromSecond = scratch[6];
    Block& decays = scratch[7];
    Block& sines = scratch[8];
    Block& cosines = scratch[9];
    std::fill(wetLeft.begin(), wetLeft.end(), 0.0f);
    std::fill(wetRight.begin(), wetRight.end(), 0.0f);

    // Taps and the figure-eight feedback read what the lines held before the block.
    const auto sumTaps = [&](const std::array<TapRead, kTapsPerSide>& taps, Block& wet) {
        for (const TapRead& tap : taps)
        {
            readRun(tap.buffer, tap.mask, t0 - tap.offset, d.data(), count);
            for (int n = 0; n < groups; n += kLanes)
                storeLanes(wet.data() + n, loadLanes(wet.data() + n) + tap.sign * loadLanes(d.data() + n));
        }
    };
    sumTaps(leftTaps, wetLeft);
    sumTaps(rightTaps, wetRight);
    Half& h0 = halves[0];
    Half& h1 = halves[1];
    readRun(h0.lines[secondDelay].buffer, h0.lines[secondDelay].mask, t0 - static_cast<std::uint32_t>(h0.lengths[secondDelay]), fromFirst.data(), count);
    readRun(h1.lines[secondDelay].buffer, h1.lines[secondDelay].mask, t0 - static_cast<std::uint32_t>(h1.lengths[secondDelay]), fromSecond.data(), count);

    // Input high-pass, predelay and bandwidth.
    for (int n = 0; n < count; ++n)
        y[static_cast<std::size_t>(n)] = inputHighPass.process(input[n]);
    writeRun(predelay.buffer, predelay.mask, t0, y.data(), count);
    readRun(predelay.buffer, predelay.mask, t0 - static_cast<std::uint32_t>(predelaySamples), x.data(), count);
    for (int n = 0; n < count; ++n)
    {
        bandwidthState += bandwidthCoefficient * (x[static_cast<std::size_t>(n)] - bandwidthState);
        x[static_cast<std::size_t>(n)] = bandwidthState;
    }

    // All-pass with coefficient g over the block: v = x - g*d stored, y = d + g*v.
    const auto allPassRun = [&](Line& line, int delay, float g, Block& signal) {
        readRun(line.buffer, line.mask, t0 - static_cast<std::uint32_t>(delay), d.data(), count);
        for (int n = 0; n < groups; n += kLanes)
        {
            const Lanes delayed = loadLanes(d.data() + n);
            const Lanes v = loadLanes(signal.data() + n) - g * delayed;
            storeLanes(y.data() + n, v);
            storeLanes(signal.data() + n, delayed + g * v);
        }
        writeRun(line.buffer, line.mask, t0, y.data(), count);
    };
    for (std::size_t k = 0; k < diffusers.size(); ++k)
        allPassRun(diffusers[k], diffuserDelays[k], kDiffuserGains[k], x);

    for (int n = 0; n < count; ++n)
    {
        decay += decayCoefficient * (decayTarget - decay);
        decays[static_cast<std::size_t>(n)] = decay;
    }

    // The 0.7 Hz sine and cosine: exact at the start of the block, then turned by the phase step.
    double sine = std::sin(modulationPhase);
    double cosine = std::cos(modulationPhase);
    for (int n = 0; n < count; ++n)
    {
        sines[static_cast<std::size_t>(n)] = static_cast<float>(sine);
        cosines[static_cast<std::size_t>(n)] = static_cast<float>(cosine);
        const double turnedSine = sine * stepCosine + cosine * stepSine;
        cosine = cosine * stepCosine - sine * stepSine;
        sine = turnedSine;
        modulationPhase += modulationStep;
        if (modulationPhase >= kTwoPi)
            modulationPhase -= kTwoPi;
    }

    // The two halves, each fed with the block input and the other half's last delay output.
    const auto runHalfBlock = [&](Half& half, const Block& feedback, const Block& modulation) {
        Block& signal = scratch[10];
        for (int n = 0; n < groups; n += kLanes)
            storeLanes(signal.data() + n, loadLanes(x.data() + n) + loadLanes(decays.data() + n) * loadLanes(feedback.data() + n));

        // The modulated all-pass, read between two samples.
        Line& modulated = half.modulated;
        for (int n = 0; n < count; ++n)
        {
            const auto i = static_cast<std::size_t>(n);
            const float delay = static_cast<float>(half.modulatedDelay) + excursion * modulation[i];
            const auto whole = static_cast<std::uint32_t>(static_cast<int>(delay));
            const float fraction = delay - static_cast<float>(static_cast<int>(delay));
            const std::uint32_t t = t0 + static_cast<std::uint32_t>(n);
            const float a = ago(modulated.buffer, modulated.mask, t, whole);
            const float b = ago(modulated.buffer, modulated.mask, t, whole + 1);
            d[i] = a + (b - a) * fraction;
        }
        for (int n = 0; n < groups; n += kLanes)
        {
            const Lanes delayed = loadLanes(d.data() + n);
            const Lanes v = loadLanes(signal.data() + n) - kDecayDiffusion1 * delayed;
            storeLanes(y.data() + n, v);
            storeLanes(signal.data() + n, delayed + kDecayDiffusion1 * v);
        }
        writeRun(modulated.buffer, modulated.mask, t0, y.data(), count);

        Line& first = half.lines[firstDelay];
        readRun(first.buffer, first.mask, t0 - static_cast<std::uint32_t>(half.lengths[firstDelay]), d.data(), count);
        writeRun(first.buffer, first.mask, t0, signal.data(), count);
        for (int n = 0; n < count; ++n)
        {
            const auto i = static_cast<std::size_t>(n);
            half.damping += dampingCoefficient * (d[i] - half.damping);
            signal[i] = half.damping * decays[i];
        }

        allPassRun(half.lines[secondAllPass], half.lengths[secondAllPass], kDecayDiffusion2, signal);
        writeRun(half.lines[secondDelay].buffer, half.lines[secondDelay].mask, t0, signal.data(), count);
    };
    runHalfBlock(h0, fromSecond, sines);
    runHalfBlock(h1, fromFirst, cosines);

    for (int n = 0; n < count; ++n)
    {
        left[n] = outputHighPass[0].process(wetLeft[static_cast<std::size_t>(n)]);
        right[n] = outputHighPass[1].process(wetRight[static_cast<std::size_t>(n)]);
    }
    now = t0 + static_cast<std::uint32_t>(count);
}

float Room::readTaps(const std::array<TapRead, kTapsPerSide>& reads, std::uint32_t t) const
{
    float sum = 0.0f;
    for (const TapRead& tap : reads)
        sum += tap.sign * tap.buffer[(t - tap.offset) & tap.mask];
    return sum;
}

float Room::runHalf(Half& half, float x, float modulation, std::uint32_t t)
{
    // The modulated all-pass, read between two samples.
    const float delay = static_cast<float>(half.modulatedDelay) + excursion * modulation;
    const auto whole = static_cast<std::uint32_t>(static_cast<int>(delay));
    const float fraction = delay - static_cast<float>(static_cast<int>(delay));
    Line& modulated = half.modulated;
    const float a = ago(modulated.buffer, modulated.mask, t, whole);
    const float b = ago(modulated.buffer, modulated.mask, t, whole + 1);
    x = allPass(modulated.buffer, modulated.mask, t, x, a + (b - a) * fraction, kDecayDiffusion1);

    Line& first = half.lines[firstDelay];
    const float delayedFirst = ago(first.buffer, first.mask, t, static_cast<std::uint32_t>(half.lengths[firstDelay]));
    first.buffer[t & first.mask] = x;

    half.damping += dampingCoefficient * (delayedFirst - half.damping);
    x = half.damping * decay;

    Line& allPassLine = half.lines[secondAllPass];
    x = allPass(allPassLine.buffer, allPassLine.mask, t, x,
                ago(allPassLine.buffer, allPassLine.mask, t, static_cast<std::uint32_t>(half.lengths[secondAllPass])),
                kDecayDiffusion2);

    Line& second = half.lines[secondDelay];
    second.buffer[t & second.mask] = x;
    return x;
}

void Room::processSampleBySample(const float* input, float* left, float* right, int count)
{
    // The 0.7 Hz sine and cosine: exact at the start of the block, then turned by the phase step.
    double sine = std::sin(modulationPhase);
    double cosine = std::cos(modulationPhase);

    Half& h0 = halves[0];
    Half& h1 = halves[1];
    const auto second0 = static_cast<std::uint32_t>(h0.lengths[secondDelay]);
    const auto second1 = static_cast<std::uint32_t>(h1.lengths[secondDelay]);
    const auto predelayAgo = static_cast<std::uint32_t>(predelaySamples);

    for (int n = 0; n < count; ++n)
    {
        const std::uint32_t t = now;

        // Taps read what the lines held before this sample: tap k is the value written k samples ago.
        const float wetLeft = readTaps(leftTaps, t);
        const float wetRight = readTaps(rightTaps, t);

        // Figure-eight: each half takes the other half's last delay output.
        const float fromFirst = ago(h0.lines[secondDelay].buffer, h0.lines[secondDelay].mask, t, second0);
        const float fromSecond = ago(h1.lines[secondDelay].buffer, h1.lines[secondDelay].mask, t, second1);

        float x = inputHighPass.process(input[n]);
        predelay.buffer[t & predelay.mask] = x;
        x = ago(predelay.buffer, predelay.mask, t, predelayAgo);
        bandwidthState += bandwidthCoefficient * (x - bandwidthState);
        x = bandwidthState;
        for (std::size_t k = 0; k < diffusers.size(); ++k)
        {
            Line& line = diffusers[k];
            x = allPass(line.buffer, line.mask, t, x, ago(line.buffer, line.mask, t, static_cast<std::uint32_t>(diffuserDelays[k])),
                        kDiffuserGains[k]);
        }

        decay += decayCoefficient * (decayTarget - decay);

        const auto modulationSine = static_cast<float>(sine);
        const auto modulationCosine = static_cast<float>(cosine);
        const double turnedSine = sine * stepCosine + cosine * stepSine;
        cosine = cosine * stepCosine - sine * stepSine;
        sine = turnedSine;
        modulationPhase += modulationStep;
        if (modulationPhase >= kTwoPi)
            modulationPhase -= kTwoPi;

        runHalf(h0, x + decay * fromSecond, modulationSine, t);
        runHalf(h1, x + decay * fromFirst, modulationCosine, t);

        left[n] = outputHighPass[0].process(wetLeft);
        right[n] = outputHighPass[1].process(wetRight);
        now = t + 1;
    }
}

} // namespace tvq
