#include "wendraxa/engine/dsp/Stretcher.h"

#include <fftw3.h>

#include <algorithm>
#include <cmath>
#include <mutex>

namespace wnd::dsp
{

namespace
{
constexpr double twoPi = 6.283185307179586476925286766559;

// FFTW's planner is not thread-safe; several instances may be configured at once.
std::mutex& plannerLock()
{
    static std::mutex lock;
    return lock;
}

// The smallest length of at least n whose only prime factors are 2, 3 and 5: FFTW is fast there.
int smoothLength(int n)
{
    for (int m = std::max(n, 1);; ++m)
    {
        int r = m;
        for (int p : { 2, 3, 5 })
            while (r % p == 0)
                r /= p;
        if (r == 1)
            return m;
    }
}

int powerOfTwoAtLeast(int n)
{
    int p = 1;
    while (p < n)
        p <<= 1;
    return p;
}

float wrapPhase(double phase)
{
    return static_cast<float>(phase - twoPi * std::floor(phase / twoPi + 0.5));
}
} // namespace

// The FFT work areas and plans; FFTW's own allocator gives them the alignment its plans expect,
// so one plan serves every buffer of an instance.
class FftwBuffers
{
public:
    explicit FftwBuffers(int size) : size(size)
    {
        const int bins = size / 2 + 1;
        time = fftwf_alloc_real(static_cast<size_t>(size));
        for (int c = 0; c < Stretcher::maxChannels; ++c)
        {
            analysis[c] = fftwf_alloc_complex(static_cast<size_t>(bins));
            synthesis[c] = fftwf_alloc_complex(static_cast<size_t>(bins));
        }
        std::lock_guard<std::mutex> lock(plannerLock());
        // Estimated plans: the same plan in every instance, so instances give bit-equal output.
        forward = fftwf_plan_dft_r2c_1d(size, time, analysis[0], FFTW_ESTIMATE);
        inverse = fftwf_plan_dft_c2r_1d(size, synthesis[0], time, FFTW_ESTIMATE);
    }

    ~FftwBuffers()
    {
        {
            std::lock_guard<std::mutex> lock(plannerLock());
            fftwf_destroy_plan(forward);
            fftwf_destroy_plan(inverse);
        }
        fftwf_free(time);
        for (int c = 0; c < Stretcher::maxChannels; ++c)
        {
            fftwf_free(analysis[c]);
            fftwf_free(synthesis[c]);
        }
    }

    FftwBuffers(const FftwBuffers&) = delete;
    FftwBuffers& operator=(const FftwBuffers&) = delete;

    int size;
    float* time = nullptr;
    fftwf_complex* analysis[Stretcher::maxChannels] {};
    fftwf_complex* synthesis[Stretcher::maxChannels] {};
    fftwf_plan forward = nullptr, inverse = nullptr;
};

Stretcher::Stretcher(uint32_t seed) noexcept
{
    reseed(seed);
}

Stretcher::~Stretcher()
{
    delete fft;
}

void Stretcher::configure(int channelCount, int blockLength, int intervalLength)
{
    channels = std::clamp(channelCount, 1, maxChannels);
    block = std::max(blockLength, 8);
    interval = std::clamp(intervalLength, 1, block / 2);
    fftSize = smoothLength(block);
    bins = fftSize / 2 + 1;

    const int half = block / 2;
    outLatency = half;
    // The window reaches block - half frames past its centre; the small margin covers the
    // rounding of the time ratio that the first chunks still carry.
    inLatency = (block - half) + block / 512 + 4;

    window.assign(static_cast<size_t>(block), 0.0f);
    for (int n = 0; n < block; ++n)
        window[static_cast<size_t>(n)] = static_cast<float>(0.5 - 0.5 * std::cos(twoPi * n / block));

    // The overlap of unmoved frames, sum of the squared windows, is lowest at some phase of the
    // hop; output is never divided by less than a quarter of that.
    double leastOverlap = 0.0;
    for (int i = 0; i < interval; ++i)
    {
        double sum = 0.0;
        for (int n = i; n < block; n += interval)
            sum += static_cast<double>(window[static_cast<size_t>(n)]) * window[static_cast<size_t>(n)];
        leastOverlap = i == 0 ? sum : std::min(leastOverlap, sum);
    }
    overlapFloor = static_cast<float>(0.25 * leastOverlap);

    // A partial spread over two bins, (1 - f) on the lower and f on the upper, beats across the
    // frame as |1 - f + f e^(2 pi i t / size)| at t frames from the centre; through the analysis
    // and synthesis windows it sounds at that beat's mean under the squared window, which the
    // gain undoes. Both vary smoothly, so some 500 points of the window make the mean.
    const int stride = std::max(1, block / 512);
    for (int i = 0; i <= spreadSteps; ++i)
    {
        const double f = static_cast<double>(i) / spreadSteps;
        double weighted = 0.0, total = 0.0;
        for (int n = 0; n < block; n += stride)
        {
            const double w2 = static_cast<double>(window[static_cast<size_t>(n)]) * window[static_cast<size_t>(n)];
            const double angle = twoPi * (n - half) / fftSize;
            weighted += w2 * std::hypot(1.0 - f + f * std::cos(angle), f * std::sin(angle));
            total += w2;
        }
        spreadGains[static_cast<size_t>(i)] = weighted > 0.0 ? static_cast<float>(total / weighted) : 1.0f;
    }

    const int inSize = powerOfTwoAtLeast(4 * block + 4096);
    const int outSize = powerOfTwoAtLeast(block + 2 * chunk + interval);
    inMask = inSize - 1;
    outMask = outSize - 1;
    for (int c = 0; c < maxChannels; ++c)
    {
        inRing[c].assign(c < channels ? static_cast<size_t>(inSize) : 0, 0.0f);
        outRing[c].assign(c < channels ? static_cast<size_t>(outSize) : 0, 0.0f);
    }
    overlapRing.assign(static_cast<size_t>(outSize), 0.0f);

    const auto complexBins = static_cast<size_t>(2 * bins);
    reference.assign(complexBins, 0.0f);
    previousReference.assign(complexBins, 0.0f);
    previousSynthesis.assign(complexBins, 0.0f);
    synthesisReference.assign(complexBins, 0.0f);
    magnitude.assign(static_cast<size_t>(bins), 0.0f);
    binTurn.assign(complexBins, 0.0f);
    movedWindow.assign(static_cast<size_t>(block), 0.0f);
    movedWeight.assign(static_cast<size_t>(block), 0.0f);
    peaks.assign(static_cast<size_t>(bins), 0);
    regionStart.assign(static_cast<size_t>(bins + 1), 0);

    delete fft;
    fft = nullptr;
    fft = new FftwBuffers(fftSize);

    const float* none[maxChannels] = { nullptr, nullptr };
    outputSeek(none, 0);
}

void Stretcher::reseed(uint32_t seed) noexcept
{
    randomState = seed != 0 ? seed : 0x9E3779B9u;
}

float Stretcher::spreadGain(float fraction) const noexcept
{
    const float at = std::clamp(fraction, 0.0f, 1.0f) * spreadSteps;
    const int i = std::min(static_cast<int>(at), spreadSteps - 1);
    const float t = at - static_cast<float>(i);
    return spreadGains[static_cast<size_t>(i)] + t * (spreadGains[static_cast<size_t>(i + 1)] - spreadGains[static_cast<size_t>(i)]);
}

float Stretcher::nextRandom() noexcept
{
    randomState ^= randomState << 13;
    randomState ^= randomState >> 17;
    randomState ^= randomState << 5;
    return static_cast<float>(randomState >> 8) * (1.0f / 16777216.0f);
}

int Stretcher::seekLength(float rate) const noexcept
{
    const float frames = static_cast<float>(outLatency) * rate + static_cast<float>(inLatency);
    if (! std::isfinite(frames) || frames <= 0.0f)
        return 0;
    return frames >= 2.0e9f ? 2000000000 : static_cast<int>(frames);
}

void Stretcher::setTransposeSemitones(float semitones) noexcept
{
    pitch = std::isfinite(semitones) ? std::exp2(semitones / 12.0f) : 1.0f;
}

void Stretcher::outputSeek(const float* const* input, int frames) noexcept
{
    if (! isConfigured())
        return;

    // The input ring needs no clearing: only input fed since the seek is ever read. The output
    // ring holds sums of frames rendered ahead, which must go.
    for (int c = 0; c < channels; ++c)
        std::fill(outRing[c].begin(), outRing[c].end(), 0.0f);
    std::fill(overlapRing.begin(), overlapRing.end(), 0.0f);
    inputCount = 0;
    outputCount = 0;
    havePrevious = false;
    previousMove = 0.0;
    lastAnalysis = 0;
    lastAnalysisStep = 0;
    referenceSign = 1.0f;
    referenceChanged = false;

    blockEnergy = blockSlope = 0.0;
    std::fill(std::begin(lastSample), std::end(lastSample), 0.0f);
    blockFill = 0;
    std::fill(std::begin(energyHistory), std::end(energyHistory), 0.0);
    std::fill(std::begin(slopeHistory), std::end(slopeHistory), 0.0);
    blocksSeen = 0;
    lastOnsetBlock = -1000;
    std::fill(std::begin(onsets), std::end(onsets), int64_t { -1 });
    onsetWrite = 0;

    // The first frame is the one whose window still reaches output frame 0.
    const int half = block / 2;
    const int64_t earliest = static_cast<int64_t>(half) - block + 1;
    nextCentre = -((-earliest) / interval) * static_cast<int64_t>(interval);

    pushInput(input, std::max(frames, 0));
    seekFrames = inputCount;
}

void Stretcher::pushInput(const float* const* input, int frames) noexcept
{
    if (input == nullptr || frames <= 0)
        return;
    for (int c = 0; c < channels; ++c)
    {
        const float* source = input[c] != nullptr ? input[c] : input[0];
        if (source == nullptr)
            continue;
        float* ring = inRing[c].data();
        for (int k = 0; k < frames; ++k)
            ring[(inputCount + k) & inMask] = source[k];
    }
    detectOnsets(inputCount, frames);
    inputCount += frames;
}

void Stretcher::detectOnsets(int64_t from, int frames) noexcept
{
    constexpr double floor = 1.0e-7 * onsetBlock; // about -70 dBFS on a channel
    for (int k = 0; k < frames; ++k)
    {
        // Both channels count on their own, so a signal out of phase between them is heard too.
        for (int c = 0; c < channels; ++c)
        {
            const float x = inRing[c][static_cast<size_t>((from + k) & inMask)];
            blockEnergy += static_cast<double>(x) * x;
            blockSlope += static_cast<double>(x - lastSample[c]) * (x - lastSample[c]);
            lastSample[c] = x;
        }
        if (++blockFill < onsetBlock)
            continue;

        double energy = 0.0, slope = 0.0;
        for (int i = 0; i < onsetHistory; ++i)
        {
            energy += energyHistory[i];
            slope += slopeHistory[i];
        }
        energy /= onsetHistory;
        slope /= onsetHistory;
        const bool rises = (blockEnergy > floor && blockEnergy > 6.0 * energy) || (blockSlope > floor && blockSlope > 10.0 * slope);
        if (rises && blocksSeen - lastOnsetBlock >= onsetHistory)
        {
            onsets[onsetWrite] = riseIn(from + k + 1 - onsetBlock);
            onsetWrite = (onsetWrite + 1) % onsetSlots;
            lastOnsetBlock = blocksSeen;
        }
        energyHistory[blocksSeen % onsetHistory] = blockEnergy;
        slopeHistory[blocksSeen % onsetHistory] = blockSlope;
        ++blocksSeen;
        blockEnergy = blockSlope = 0.0;
        blockFill = 0;
    }
}

// The onset closest to a frame centre within the central part of its window, or -1.
// Where in the block from `first` on the rise begins: the first frame at a tenth of the block's
// loudest in power. A rise found in a block is placed there rather than at the block's middle,
// so a sound that starts with its input (after silence) starts with the output too.
int64_t Stretcher::riseIn(int64_t first) const noexcept
{
    auto power = [&](int64_t at) {
        double sum = 0.0;
        for (int c = 0; c < channels; ++c)
        {
            const float x = inRing[c][static_cast<size_t>(at & inMask)];
            sum += static_cast<double>(x) * x;
        }
        return sum;
    };
    double loudest = 0.0;
    for (int i = 0; i < onsetBlock; ++i)
        loudest = std::max(loudest, power(first + i));
    for (int i = 0; i < onsetBlock; ++i)
        if (power(first + i) >= 0.1 * loudest)
            return first + i;
    return first + onsetBlock / 2;
}

int64_t Stretcher::onsetNear(int64_t centre) const noexcept
{
    const int64_t reach = block * 3 / 8;
    int64_t best = -1, bestDistance = reach + 1;
    for (int64_t onset : onsets)
    {
        const int64_t distance = onset >= 0 ? std::abs(onset - centre) : bestDistance;
        if (distance < bestDistance)
        {
            best = onset;
            bestDistance = distance;
        }
    }
    return best;
}

void Stretcher::process(const float* const* input, int inputFrames, float* const* output) noexcept
{
    if (! isConfigured())
    {
        for (int c = 0; c < maxChannels; ++c)
            if (output[c] != nullptr)
                std::fill(output[c], output[c] + chunk, 0.0f);
        return;
    }

    pushInput(input, std::max(inputFrames, 0));

    const int half = block / 2;
    const int64_t end = outputCount + chunk;
    // Output frame `end` stands for the input offset fed so far; later frames follow the rate
    // seen since the seek.
    const double mappedEnd = static_cast<double>(inputCount - seekFrames);
    const double rate = mappedEnd / static_cast<double>(end);

    while (nextCentre - half < end)
    {
        const double mapped = mappedEnd + static_cast<double>(nextCentre - end) * rate;
        int64_t centre = std::isfinite(mapped) ? std::llround(std::clamp(mapped, -4.0e18, 4.0e18)) : 0;
        // Never read input not fed yet, nor input the ring has already let go of.
        centre = std::min(centre, inputCount - (block - half));
        centre = std::max(centre, inputCount - (inMask + 1) + half);
        analyse(centre);
        renderFrame(onsetNear(centre), rate);
        nextCentre += interval;
    }

    // Each output frame is divided by the overlap of the windows that made it, so a frame moved
    // towards an onset (which overlaps its neighbours less) leaves no dip in a steady sound.
    for (int i = 0; i < chunk; ++i)
    {
        const auto at = static_cast<size_t>((outputCount + i) & outMask);
        overlapRing[at] = 1.0f / std::max(overlapRing[at], overlapFloor);
    }
    for (int c = 0; c < maxChannels; ++c)
    {
        if (output[c] == nullptr)
            continue;
        const std::vector<float>& ring = outRing[std::min(c, channels - 1)];
        for (int i = 0; i < chunk; ++i)
        {
            const auto at = static_cast<size_t>((outputCount + i) & outMask);
            output[c][i] = ring[at] * overlapRing[at];
        }
    }
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < chunk; ++i)
            outRing[c][static_cast<size_t>((outputCount + i) & outMask)] = 0.0f;
    for (int i = 0; i < chunk; ++i)
        overlapRing[static_cast<size_t>((outputCount + i) & outMask)] = 0.0f;
    outputCount = end;
}

// Windows the input around `centre` into each channel's spectrum and forms the reference.
void Stretcher::analyse(int64_t centre) noexcept
{
    const int half = block / 2;
    const int64_t first = centre - half;
    const int64_t oldest = inputCount - (inMask + 1);

    // The window's samples n in [from, to) have input; the rest read as silence.
    const int64_t readableFrom = std::max<int64_t>(0, oldest);
    const auto from = static_cast<int>(std::clamp<int64_t>(readableFrom - first, 0, block));
    const auto to = static_cast<int>(std::clamp<int64_t>(inputCount - first, from, block));
    const float* w = window.data();
    for (int c = 0; c < channels; ++c)
    {
        float* time = fft->time;
        // Zero-phase: the window's centre goes to index 0, so a partial's main lobe shares one
        // phase across its bins. Window sample n lands at n - half, wrapped below 0; what no
        // input reaches is silence.
        if (from > 0 || to < block || fftSize > block)
            std::fill(time, time + fftSize, 0.0f);
        const float* ring = inRing[c].data();
        for (int n = from; n < std::min(to, half); ++n)
            time[n - half + fftSize] = ring[(first + n) & inMask] * w[n];
        for (int n = std::max(from, half); n < to; ++n)
            time[n - half] = ring[(first + n) & inMask] * w[n];
        fftwf_execute_dft_r2c(fft->forward, time, fft->analysis[c]);
    }

    // The reference is the channels' sum, or their difference when that is stronger (a signal
    // that is mostly out of phase between the channels).
    double sumEnergy = 0.0, differenceEnergy = 0.0;
    const fftwf_complex* left = fft->analysis[0];
    const fftwf_complex* right = fft->analysis[channels - 1];
    if (channels > 1)
        for (int b = 0; b < bins; ++b)
        {
            const float sr = left[b][0] + right[b][0], si = left[b][1] + right[b][1];
            const float dr = left[b][0] - right[b][0], di = left[b][1] - right[b][1];
            sumEnergy += sr * sr + si * si;
            differenceEnergy += dr * dr + di * di;
        }
    const float sign = (channels > 1 && differenceEnergy > 4.0 * sumEnergy) ? -1.0f : 1.0f;
    // Phases measured against the other reference mean nothing: such a frame starts afresh.
    referenceChanged = sign != referenceSign;
    referenceSign = sign;
    for (int b = 0; b < bins; ++b)
    {
        const float re = channels > 1 ? left[b][0] + sign * right[b][0] : left[b][0];
        const float im = channels > 1 ? left[b][1] + sign * right[b][1] : left[b][1];
        reference[static_cast<size_t>(2 * b)] = re;
        reference[static_cast<size_t>(2 * b + 1)] = im;
        magnitude[static_cast<size_t>(b)] = std::sqrt(re * re + im * im);
    }

    lastAnalysisStep = centre - lastAnalysis;
    lastAnalysis = centre;
}

// Local maxima over two bins each side; each peak owns the bins down to the lowest point between
// it and its neighbours.
void Stretcher::findPeaks() noexcept
{
    float strongest = 0.0f;
    int strongestBin = 0;
    for (int b = 0; b < bins; ++b)
        if (magnitude[static_cast<size_t>(b)] > strongest)
        {
            strongest = magnitude[static_cast<size_t>(b)];
            strongestBin = b;
        }

    const float floor = strongest * 1.0e-5f;
    const float* m = magnitude.data();
    peakCount = 0;
    // Without branches: whether a bin is a peak is as good as random, so every bin is written
    // at the next place and only a peak moves the count on.
    int* found = peaks.data();
    for (int b = 1; b + 1 < bins; ++b)
    {
        const float v = m[b];
        const bool below = (v <= floor) | (v <= m[b - 1]) | (v < m[b + 1]);
        const bool beaten = (b >= 2 && v < m[b - 2]) | (b + 2 < bins && v <= m[b + 2]);
        found[peakCount] = b;
        peakCount += static_cast<int>(! (below | beaten));
    }
    if (peakCount == 0)
        peaks[static_cast<size_t>(peakCount++)] = strongestBin;

    regionStart[0] = 0;
    for (int k = 1; k < peakCount; ++k)
    {
        int lowest = peaks[static_cast<size_t>(k - 1)] + 1;
        for (int b = lowest + 1; b <= peaks[static_cast<size_t>(k)]; ++b)
            if (m[b] < m[lowest])
                lowest = b;
        regionStart[static_cast<size_t>(k)] = lowest;
    }
    regionStart[static_cast<size_t>(peakCount)] = bins;
    strongestMagnitude = strongest;
}

void Stretcher::renderFrame(int64_t onset, double rate) noexcept
{
    findPeaks();

    // A frame near an onset starts from its analysis phases.
    const bool reset = ! havePrevious || onset >= 0 || referenceChanged;

    for (int c = 0; c < channels; ++c)
        std::fill(&fft->synthesis[c][0][0], &fft->synthesis[c][0][0] + 2 * bins, 0.0f);
    std::fill(synthesisReference.begin(), synthesisReference.end(), 0.0f);

    // Near an onset the frame moves in time so that the onset sits where the time map puts it:
    // at (onset - centre) / rate from the frame's output centre instead of at onset - centre.
    // The move turns the channels' analysis before the regions are moved in frequency, so the
    // spread of a partial over two bins stays centred on the frame as in every other frame.
    // The reference is synthesised unmoved: the next frame continues its partials from it.
    double moveBy = 0.0;
    if (onset >= 0 && rate > 1.0e-3)
    {
        moveBy = static_cast<double>(onset - lastAnalysis) * (1.0 / rate - 1.0);
        turnAnalysis(moveBy);
    }
    const float* ref = reference.data();

    const float weak = strongestMagnitude * 1.0e-3f;
    const double step = static_cast<double>(lastAnalysisStep);
    const float* prevRef = previousReference.data();
    const float* prevSyn = previousSynthesis.data();
    float* syn = synthesisReference.data();

    for (int k = 0; k < peakCount; ++k)
    {
        const int peak = peaks[static_cast<size_t>(k)];
        const double binFrequency = twoPi * peak / fftSize;
        double frequency = binFrequency; // radians per sample
        float rotRe = 1.0f, rotIm = 0.0f;

        const float pr = ref[2 * peak], pi = ref[2 * peak + 1];
        const float pm = magnitude[static_cast<size_t>(peak)];

        if (! reset && step > 0.0 && pm > 0.0f)
        {
            const float qr = prevRef[2 * peak], qi = prevRef[2 * peak + 1];
            const double advance = std::atan2(pi * qr - pr * qi, pr * qr + pi * qi);
            frequency = binFrequency + wrapPhase(advance - binFrequency * step) / step;
        }
        else if (reset && peak > 0 && peak + 1 < bins)
        {
            // No phase history to measure by: the peak's place between bins, from a parabola
            // through the log magnitudes around it, is close enough to move it by.
            const float below = std::log(std::max(magnitude[static_cast<size_t>(peak - 1)], 1.0e-30f));
            const float at = std::log(std::max(pm, 1.0e-30f));
            const float above = std::log(std::max(magnitude[static_cast<size_t>(peak + 1)], 1.0e-30f));
            const float curve = below - 2.0f * at + above;
            const float offset = curve < 0.0f ? std::clamp(0.5f * (below - above) / curve, -0.5f, 0.5f) : 0.0f;
            frequency = twoPi * (peak + offset) / fftSize;
        }
        // The region moves by the peak's change of frequency in bins: a whole part and a
        // fraction spread over the next bin up.
        const double exactShift = frequency * fftSize / twoPi * (static_cast<double>(pitch) - 1.0);
        const double wholeShift = std::floor(exactShift);
        const auto shift = static_cast<int>(wholeShift);
        const auto fraction = static_cast<float>(exactShift - wholeShift);
        // Spreading over two bins tapers the partial within the window; this keeps its level.
        const float keep = spreadGain(fraction);
        const float upper = fraction * keep, lower = (1.0f - fraction) * keep;
        const int target = peak + static_cast<int>(std::lround(exactShift));

        if (pm < weak)
        {
            // An inaudibly weak region takes a random phase: nothing to keep coherent there.
            const double angle = twoPi * nextRandom();
            rotRe = static_cast<float>(std::cos(angle));
            rotIm = static_cast<float>(std::sin(angle));
        }
        else if (! reset && target >= 0 && target < bins && pm > 0.0f)
        {
            const float sr = prevSyn[2 * target], si = prevSyn[2 * target + 1];
            const float sm = std::sqrt(sr * sr + si * si);
            if (sm > 0.0f)
            {
                // The peak continues from the phase it was given last frame, advanced by its
                // transposed frequency over one synthesis hop.
                // The reference's synthesis is kept as if unmoved. A frame moved in time by d
                // was moved before its transposition: the partial's phase at that frame's
                // centre lay d frames earlier at the untransposed frequency.
                const float advance = wrapPhase(frequency * (pitch * interval - previousMove));
                const float ar = std::cos(advance), ai = std::sin(advance);
                const float tr = (sr * ar - si * ai) / sm, ti = (sr * ai + si * ar) / sm;
                const float ur = pr / pm, ui = -pi / pm;
                rotRe = tr * ur - ti * ui;
                rotIm = tr * ui + ti * ur;
            }
        }

        float lowRe = rotRe * lower, lowIm = rotIm * lower;
        float highRe = rotRe * upper, highIm = rotIm * upper;
        if (reset && onset >= 0 && pm >= weak)
        {
            // Moving a region by s bins turns its phase slope; an onset t frames from the centre
            // (after the move in time) keeps its phase when the region also turns by
            // -2 pi s t / size. Both bins of the spread turn by the partial's exact shift, so
            // they stay one partial, whole across the window, rather than beating against each
            // other away from the onset.
            const double t = static_cast<double>(onset - lastAnalysis) + moveBy;
            const double turn = -twoPi * exactShift * t / fftSize;
            const auto cosine = static_cast<float>(std::cos(turn)), sine = static_cast<float>(std::sin(turn));
            lowRe = lower * cosine;
            lowIm = lower * sine;
            highRe = upper * cosine;
            highIm = upper * sine;
        }
        const int from = regionStart[static_cast<size_t>(k)];
        const int to = regionStart[static_cast<size_t>(k + 1)];
        const int lo = std::max(from, -shift);
        const int hi = std::min(to, bins - 1 - shift);
        // Bin b of the region goes to b + shift turned by the lower factor and to b + shift + 1
        // turned by the upper one. Walking the target bins instead, each target takes the upper
        // part of the bin below and then the lower part of its own bin, in that order, so the
        // sums round as if the bins were spread one after the other, and no target is written
        // twice in a row.
        auto spread = [&](const float* x, float* y) {
            if (hi <= lo)
                return;
            float* out = y + 2 * shift;
            out[2 * lo] += x[2 * lo] * lowRe - x[2 * lo + 1] * lowIm;
            out[2 * lo + 1] += x[2 * lo] * lowIm + x[2 * lo + 1] * lowRe;
            for (int b = lo + 1; b < hi; ++b)
            {
                const float br = x[2 * b - 2], bi = x[2 * b - 1]; // the bin below
                const float xr = x[2 * b], xi = x[2 * b + 1];
                out[2 * b] = (out[2 * b] + (br * highRe - bi * highIm)) + (xr * lowRe - xi * lowIm);
                out[2 * b + 1] = (out[2 * b + 1] + (br * highIm + bi * highRe)) + (xr * lowIm + xi * lowRe);
            }
            const float br = x[2 * hi - 2], bi = x[2 * hi - 1];
            out[2 * hi] += br * highRe - bi * highIm;
            out[2 * hi + 1] += br * highIm + bi * highRe;
        };
        for (int c = 0; c < channels; ++c)
            spread(&fft->analysis[c][0][0], &fft->synthesis[c][0][0]);
        spread(ref, syn);
    }

    previousReference.swap(reference);
    previousSynthesis.swap(synthesisReference);
    previousMove = moveBy;
    havePrevious = true;

    // Back to time, windowed again and added at the frame's output place. A moved frame keeps
    // only what its move brought in from its own window: a turn of the spectrum moves it round
    // the transform, which would bring the window's far end in at the other side.
    const float* w = window.data();
    if (moveBy != 0.0)
    {
        shapeMovedFrame(moveBy);
        w = movedWindow.data();
    }
    const int half = block / 2;
    const int64_t first = nextCentre - half;
    const float scale = 1.0f / static_cast<float>(fftSize);
    // Output already handed out is left alone; window sample n comes from index n - half,
    // wrapped below 0.
    const auto from = static_cast<int>(std::clamp<int64_t>(outputCount - first, 0, block));
    for (int c = 0; c < channels; ++c)
    {
        fftwf_execute_dft_c2r(fft->inverse, fft->synthesis[c], fft->time);
        float* ring = outRing[c].data();
        const float* time = fft->time;
        for (int n = from; n < half; ++n)
            ring[(first + n) & outMask] += time[n - half + fftSize] * w[n] * scale;
        for (int n = std::max(from, half); n < block; ++n)
            ring[(first + n) & outMask] += time[n - half] * w[n] * scale;
    }

    // The frame's weight at each output frame: the synthesis window times the analysis window
    // where the frame's content lies, the window squared for a frame that was not moved.
    float* weight = overlapRing.data();
    if (moveBy != 0.0)
        for (int n = from; n < block; ++n)
            weight[(first + n) & outMask] += movedWeight[static_cast<size_t>(n)];
    else
        for (int n = from; n < block; ++n)
            weight[(first + n) & outMask] += w[n] * w[n];
}

// For a frame moved by d frames: output offset n - half of the frame holds what the analysis
// window had at n - half - d. Where that lies outside the window the frame is silent; elsewhere
// its weight is the synthesis window times the analysis window there.
void Stretcher::shapeMovedFrame(double d) noexcept
{
    // The analysis window between its samples by straight lines: the Hann window is smooth
    // enough at this length, and no cosine is taken per sample on the audio thread.
    const double whole = std::floor(d);
    const auto offset = static_cast<int>(whole);
    const auto fraction = static_cast<float>(d - whole);
    for (int n = 0; n < block; ++n)
    {
        // Position n - d of the analysis window lies between samples k - 1 and k, k = n - offset.
        const int k = n - offset;
        const bool inside = k >= 1 && k <= block;
        float analysis = 0.0f;
        if (inside)
        {
            const float before = window[static_cast<size_t>(k - 1)];
            const float after = k < block ? window[static_cast<size_t>(k)] : 0.0f;
            analysis = after + fraction * (before - after);
        }
        const float synthesis = inside ? window[static_cast<size_t>(n)] : 0.0f;
        movedWindow[static_cast<size_t>(n)] = synthesis;
        movedWeight[static_cast<size_t>(n)] = synthesis * analysis;
    }
}

// Delays the channels' analysis by d frames: each bin turns by its own frequency times d.
void Stretcher::turnAnalysis(double d) noexcept
{
    const double angle = -twoPi * d / fftSize;
    const double turnRe = std::cos(angle), turnIm = std::sin(angle);
    float* turn = binTurn.data();
    double zr = 1.0, zi = 0.0;
    for (int b = 0; b < bins; ++b)
    {
        turn[2 * b] = static_cast<float>(zr);
        turn[2 * b + 1] = static_cast<float>(zi);
        const double nr = zr * turnRe - zi * turnIm;
        zi = zr * turnIm + zi * turnRe;
        zr = nr;
    }
    for (int c = 0; c < channels; ++c)
    {
        float* y = &fft->analysis[c][0][0];
        for (int b = 0; b < bins; ++b)
        {
            const float fr = turn[2 * b], fi = turn[2 * b + 1];
            const float yr = y[2 * b], yi = y[2 * b + 1];
            y[2 * b] = yr * fr - yi * fi;
            y[2 * b + 1] = yr * fi + yi * fr;
        }
    }
}

} // namespace wnd::dsp
