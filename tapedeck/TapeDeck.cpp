#include "TapeDeck.h"

#include "DeckLanes.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace bvx
{

namespace
{

// The longest delay the deck is built for (single-precision 151.62 ms), read in double.
constexpr float maximumDelayMs = 151.62f;

// The three enables switch on past these thresholds.
constexpr float lowCutOnAboveHz = 20.5f;
constexpr float highCutOnBelowHz = 19950.0f;
constexpr float saturationOnAboveDrive = 0.0005f;

// A corner must move by more than this before the cut filters are redesigned.
constexpr float cornerTolerance = 0.01f;

constexpr float cutQ = 0.707f;

constexpr float enableTarget (bool on) noexcept { return on ? 1.0f : 0.0f; }

// Whether any of a smoother's n values is not 0; held: the smoother was at rest, so all are alike.
bool anyNonZero (const float* values, int n, bool held) noexcept
{
    if (held)
        return values[0] != 0.0f;
    for (int i = 0; i < n; ++i)
        if (values[i] != 0.0f)
            return true;
    return false;
}

int ringLengthFor (double sampleRate)
{
    const auto capacity = static_cast<int> (std::ceil (sampleRate * static_cast<double> (maximumDelayMs) / 1000.0)) + 8;
    int length = 1;
    while (length < capacity)
        length <<= 1;
    return length;
}

} // namespace

void TapeDeck::prepare (double newSampleRate, unsigned int newSeed)
{
    sampleRate = newSampleRate;
    seed = newSeed;

    const int length = ringLengthFor (sampleRate);
    for (auto& ch : channels)
    {
        ch.ring.assign (static_cast<size_t> (length), 0.0f);
        ch.mask = length - 1;
        ch.writePos = 0;
    }

    lfo.prepare (sampleRate, seed);

    delaySmoother.setTimeConstant (0.080, sampleRate);
    for (auto* s : { &depthSmoother, &wowSmoother, &flutterSmoother, &spreadSmoother })
        s->setTimeConstant (0.050, sampleRate);
    gainSmoother.setTimeConstant (0.020, sampleRate);
    saturationEnable.setTimeConstant (0.020, sampleRate);
    for (auto* s : { &panSmoother, &lowCutEnable, &highCutEnable })
        s->setTimeConstant (0.030, sampleRate);

    reset();
}

void TapeDeck::reset() noexcept
{
    for (std::uint32_t c = 0; c < 2; ++c)
    {
        auto& ch = channels[c];
        std::fill (ch.ring.begin(), ch.ring.end(), 0.0f);
        ch.lowCut.clearState();
        ch.highCut.clearState();
        ch.saturation.clear();

        const std::uint32_t channelSeed = seed + 7919u * c;
        ch.wow.reset (channelSeed);
        ch.flutter.reset (channelSeed, sampleRate);
    }

    lfo.reset (settings.shape);

    delaySmoother.snapTo (settings.delayMs);
    depthSmoother.snapTo (settings.depthMs);
    wowSmoother.snapTo (settings.wow);
    flutterSmoother.snapTo (settings.flutter);
    panSmoother.snapTo (settings.pan);
    spreadSmoother.snapTo (settings.spread);
    gainSmoother.snapTo (gainTarget());
    lowCutEnable.snapTo (enableTarget (settings.lowCutHz > lowCutOnAboveHz));
    highCutEnable.snapTo (enableTarget (settings.highCutHz < highCutOnBelowHz));
    saturationEnable.snapTo (enableTarget (settings.drive > saturationOnAboveDrive));

    lastHighCutHz = lastLowCutHz = -1.0f;
    updateFilters();

    saturationCurve.lastDrive = -1.0f;
    updateSaturation();

    tapeSpeed = 1.0f;
}

float TapeDeck::gainTarget() const noexcept
{
    if (settings.mute)
        return 0.0f;

    float gain;
    if (settings.levelDb <= -59.9f)
        gain = 0.0f;
    else if (std::abs (settings.levelDb) < 0.0001f)
        gain = 1.0f;
    else
        gain = std::pow (10.0f, 0.05f * settings.levelDb);

    // Polarity goes through the gain smoother, so inverting ramps through zero.
    return settings.invert ? -gain : gain;
}

void TapeDeck::updateFilters() noexcept
{
    if (std::abs (settings.highCutHz - lastHighCutHz) > cornerTolerance)
    {
        lastHighCutHz = settings.highCutHz;
        const auto k = Biquad::lowPass (cornerRadians (settings.highCutHz, 10.0, sampleRate), cutQ);
        for (auto& ch : channels)
            ch.highCut.c = k;
    }

    if (std::abs (settings.lowCutHz - lastLowCutHz) > cornerTolerance)
    {
        lastLowCutHz = settings.lowCutHz;
        const auto k = Biquad::highPass (cornerRadians (settings.lowCutHz, 5.0, sampleRate), cutQ);
        for (auto& ch : channels)
            ch.lowCut.c = k;
    }
}

void TapeDeck::updateSaturation() noexcept
{
    Biquad::Coefficients emphasis, bump;
    if (saturationCurve.update (settings.drive, sampleRate, emphasis, bump))
        for (auto& ch : channels)
            ch.saturation.setCoefficients (emphasis, bump);
}

void TapeDeck::process (const float* inL, const float* inR, float* outL, float* outR, int numSamples) noexcept
{
    // Nothing to do for an empty block, a missing buffer or a deck that was never prepared.
    if (numSamples <= 0 || inL == nullptr || outL == nullptr || channels[0].ring.empty())
    {
        currentDelayMs = 0.0f;
        return;
    }

    updateSaturation();

    if (outR == nullptr)
        render<Path::mono> (inL, nullptr, outL, nullptr, numSamples);
    else if (inR == nullptr)
        render<Path::monoToStereo> (inL, nullptr, outL, outR, numSamples);
    else
        render<Path::stereo> (inL, inR, outL, outR, numSamples);
}

inline void TapeDeck::Channel::push (float input) noexcept
{
    writePos = (writePos + 1) & mask;
    ring[static_cast<size_t> (writePos)] = input;
}

void TapeDeck::Channel::write (const float* input, int n) noexcept
{
    // In at most two copies, the second from the start of the ring when the first reaches its end.
    const int first = (writePos + 1) & mask;
    const int untilEnd = std::min (n, mask + 1 - first);
    std::copy (input, input + untilEnd, ring.begin() + first);
    std::copy (input + untilEnd, input + n, ring.begin());
    writePos = (writePos + n) & mask;
}

int TapeDeck::TapReads::locate (const float* delaySamples, float offset, float lastPosition, int n) noexcept
{
    return lanes::locateTaps (delaySamples, offset, lastPosition, whole, fraction, n);
}

inline void TapeDeck::TapReads::gather (const Channel& ch, int i) noexcept
{
    const float* r = ch.ring.data();
    const int at = ch.writePos - whole[i];
    newer[i] = r[(at + 1) & ch.mask]; // used only when the read is not at the newest sample
    y0[i] = r[at & ch.mask];
    older[i] = r[(at - 1) & ch.mask];
    oldest[i] = r[(at - 2) & ch.mask];
}

void TapeDeck::TapReads::interpolate (float* out, int n) const noexcept
{
    lanes::interpolateTaps (whole, fraction, newer, y0, older, oldest, out, n);
}

void TapeDeck::TapReads::readRing (const Channel& ch, int firstWrite, float* out, int n) const noexcept
{
    lanes::readRing (ch.ring.data(), ch.mask, firstWrite, whole, fraction, out, n);
}

template <TapeDeck::Path path>
void TapeDeck::render (const float* inL, const float* inR, float* outL, float* outR, int numSamples) noexcept
{
    constexpr bool stereo = path == Path::stereo;
    constexpr float quarterPi = std::numbers::pi_v<float> * 0.25f;
    constexpr float sqrt2 = 1.41421354f;
    constexpr float threshold = TapeSaturation::activeThreshold;

    const auto samplesPerMs = static_cast<float> (sampleRate * 0.001);

    const Settings s = settings;
    const float gainGoal = gainTarget();
    const float lowCutGoal = enableTarget (s.lowCutHz > lowCutOnAboveHz);
    const float highCutGoal = enableTarget (s.highCutHz < highCutOnBelowHz);
    const float saturationGoal = enableTarget (s.drive > saturationOnAboveDrive);
    const float lfoStep = lfo.phaseStep (s.rateHz);

    auto& left = channels[0];
    auto& right = channels[1];
    auto& c = chunk;
    const auto lastPosition = static_cast<float> (left.mask - 4);
    float firstDelay = 0.0f, lastDelay = 0.0f;

    for (int start = 0; start < numSamples; start += chunkSize)
    {
        const int n = std::min (chunkSize, numSamples - start);

        delaySmoother.render (c.delay, n, s.delayMs);
        const bool depthHeld = depthSmoother.render (c.depth, n, s.depthMs);
        const bool wowHeld = wowSmoother.render (c.wow, n, s.wow);
        const bool flutterHeld = flutterSmoother.render (c.flutter, n, s.flutter);
        gainSmoother.render (c.gain, n, gainGoal);
        const bool panHeld = panSmoother.render (c.pan, n, s.pan);
        spreadSmoother.render (c.spread, n, s.spread);
        lowCutEnable.render (c.lowCutMix, n, lowCutGoal);
        highCutEnable.render (c.highCutMix, n, highCutGoal);
        const bool saturationHeld = saturationEnable.render (c.saturationMix, n, saturationGoal);

        // A source whose amount is 0 throughout the chunk adds exactly nothing to the delay:
        // its generator still moves on (so the sequence never depends on the amount) but its
        // values are not evaluated. The signal deck of a doubler has all three at 0.
        const bool lfoWanted = anyNonZero (c.depth, n, depthHeld);
        const bool wowWanted = anyNonZero (c.wow, n, wowHeld);
        const bool flutterWanted = anyNonZero (c.flutter, n, flutterHeld);

        lfo.render (s.shape, lfoStep, c.spread, c.lfo[0], stereo ? c.lfo[1] : nullptr, n, lfoWanted);
        if constexpr (stereo)
        {
            left.wow.render (c.wowValue[0], n, sampleRate, wowWanted);
            right.wow.render (c.wowValue[1], n, sampleRate, wowWanted);
            FlutterGenerator::renderPair (left.flutter, right.flutter, c.flutterValue[0], c.flutterValue[1], n, flutterWanted);
        }
        else
        {
            left.wow.render (c.wowValue[0], n, sampleRate, wowWanted);
            left.flutter.render (c.flutterValue[0], n, flutterWanted);
        }

        const lanes::DelayInputs amounts { c.delay, c.depth, c.wow, c.flutter };
        lanes::leftDelay (amounts, c.lfo[0], c.wowValue[0], c.flutterValue[0], samplesPerMs, c.delaySamples[0], n);
        // spread 0: the right channel follows the left channel's wow and flutter exactly.
        if constexpr (stereo)
            lanes::rightDelay (amounts, c.lfo[1], c.spread, c.wowValue[0], c.wowValue[1], c.flutterValue[0],
                               c.flutterValue[1], samplesPerMs, c.delaySamples[1], n);

        if (start == 0)
            firstDelay = c.delaySamples[0][0];
        lastDelay = c.delaySamples[0][n - 1];

        // The clean tap sits halfbandDelay samples behind the early tap that feeds the
        // saturation stage, so the two paths line up. The early taps are read only while
        // the stage runs somewhere in the chunk.
        bool saturating = c.saturationMix[0] >= threshold;
        if (! saturationHeld)
            for (int i = 1; i < n && ! saturating; ++i)
                saturating = c.saturationMix[i] >= threshold;

        constexpr int channelCount = stereo ? 2 : 1;
        int farthest = 0;
        for (int ch = 0; ch < channelCount; ++ch)
        {
            farthest = std::max (farthest, c.cleanReads[ch].locate (c.delaySamples[ch], static_cast<float> (halfbandDelay),
                                                                    lastPosition, n));
            if (saturating)
                farthest = std::max (farthest, c.earlyReads[ch].locate (c.delaySamples[ch], 0.0f, lastPosition, n));
        }

        // Each sample is written before its own reads, exactly as a sample-by-sample delay line.
        // A read reaches back at most farthest + 2 samples; while that stays clear of the
        // positions the rest of the chunk overwrites (a ring length back), the whole chunk is
        // written first and read straight from the ring.
        if (farthest + 2 + n < left.mask)
        {
            const float* inputs[2] = { inL + start, inR != nullptr ? inR + start : nullptr };
            for (int ch = 0; ch < channelCount; ++ch)
            {
                auto& line = channels[ch];
                const int firstWrite = line.writePos + 1;
                line.write (inputs[ch], n);
                c.cleanReads[ch].readRing (line, firstWrite, c.tap[ch], n);
                if (saturating)
                    c.earlyReads[ch].readRing (line, firstWrite, c.early[ch], n);
            }
        }
        else
        {
            for (int i = 0; i < n; ++i)
            {
                left.push (inL[start + i]);
                c.cleanReads[0].gather (left, i);
                if (saturating)
                    c.earlyReads[0].gather (left, i);
                if constexpr (stereo)
                {
                    right.push (inR[start + i]);
                    c.cleanReads[1].gather (right, i);
                    if (saturating)
                        c.earlyReads[1].gather (right, i);
                }
            }

            for (int ch = 0; ch < channelCount; ++ch)
            {
                c.cleanReads[ch].interpolate (c.tap[ch], n);
                if (saturating)
                    c.earlyReads[ch].interpolate (c.early[ch], n);
            }
        }

        saturateChunk<stereo> (n);
        filterChunk<stereo> (n);

        const float* yL = c.tap[0];
        const float* yR = c.tap[1];
        float* oL = outL + start;
        if constexpr (path == Path::mono)
        {
            for (int i = 0; i < n; ++i)
                oL[i] += yL[i];
        }
        else if constexpr (path == Path::monoToStereo)
        {
            // Equal power, -3 dB each side at the centre; exactly nothing on the far side at the ends.
            for (int i = 0; i < (panHeld ? 1 : n); ++i)
            {
                const float p = c.pan[i];
                const bool hardLeft = p <= -0.99999f, hardRight = p >= 0.99999f;
                c.panLeft[i] = bitSelect (hardLeft, 1.0f, bitSelect (hardRight, 0.0f, fastCos ((p + 1.0f) * quarterPi)));
                c.panRight[i] = bitSelect (hardLeft, 0.0f, bitSelect (hardRight, 1.0f, fastSin ((p + 1.0f) * quarterPi)));
            }
            if (panHeld)
                holdPanGains (n);
            float* oR = outR + start;
            for (int i = 0; i < n; ++i)
            {
                oL[i] += c.panLeft[i] * yL[i];
                oR[i] += c.panRight[i] * yL[i];
            }
        }
        else
        {
            // Balance: unity at the centre, far side silent and near side +3 dB at the ends.
            for (int i = 0; i < (panHeld ? 1 : n); ++i)
            {
                const float p = c.pan[i];
                const bool centred = std::abs (p) <= 0.000001f;
                c.panLeft[i] = bitSelect (centred, 1.0f, sqrt2 * fastCos ((p + 1.0f) * quarterPi));
                c.panRight[i] = bitSelect (centred, 1.0f, sqrt2 * fastSin ((p + 1.0f) * quarterPi));
            }
            if (panHeld)
                holdPanGains (n);
            // yL and yR already carry the gain: it is applied once per channel.
            float* oR = outR + start;
            for (int i = 0; i < n; ++i)
            {
                oL[i] += yL[i] * c.panLeft[i];
                oR[i] += yR[i] * c.panRight[i];
            }
        }
    }

    if (numSamples >= 2)
        tapeSpeed = 1.0f - (lastDelay - firstDelay) / static_cast<float> (numSamples - 1);
    currentDelayMs = lastDelay / samplesPerMs;
}

void TapeDeck::holdPanGains (int n) noexcept
{
    std::fill (chunk.panLeft + 1, chunk.panLeft + n, chunk.panLeft[0]);
    std::fill (chunk.panRight + 1, chunk.panRight + n, chunk.panRight[0]);
}

template <bool stereo>
void TapeDeck::saturateChunk (int n) noexcept
{
    auto& c = chunk;
    const float* mix = c.saturationMix;
    auto& left = channels[0].saturation;
    auto& right = channels[1].saturation;

    for (int start = 0; start < n;)
    {
        if (mix[start] < TapeSaturation::activeThreshold)
        {
            left.bypass();
            if constexpr (stereo)
                right.bypass();
            ++start;
            continue;
        }

        int end = start + 1;
        while (end < n && mix[end] >= TapeSaturation::activeThreshold)
            ++end;

        left.shapeRun (saturationCurve, c.early[0] + start, c.shaped[0] + start, end - start);
        if constexpr (stereo)
            right.shapeRun (saturationCurve, c.early[1] + start, c.shaped[1] + start, end - start);

        TapeSaturation::finishRun (left, c.tap[0] + start, c.shaped[0] + start,
                                   stereo ? &right : nullptr, c.tap[1] + start, c.shaped[1] + start,
                                   mix + start, end - start);
        start = end;
    }
}

template <bool stereo>
void TapeDeck::filterChunk (int n) noexcept
{
    auto& c = chunk;
    Biquad* lowCuts[2] = { &channels[0].lowCut, &channels[1].lowCut };
    Biquad* highCuts[2] = { &channels[0].highCut, &channels[1].highCut };
    float* io[2] = { c.tap[0], c.tap[1] };
    lanes::cutAndGain (lowCuts, highCuts, io, c.lowCutMix, c.highCutMix, c.gain, stereo ? 2 : 1, n);
}

} // namespace bvx
