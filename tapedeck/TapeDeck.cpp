#include "TapeDeck.h"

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

int ringLengthFor (double sampleRate)
{
    const auto capacity = static_cast<int> (std::ceil (sampleRate * static_cast<double> (maximumDelayMs) / 1000.0)) + 8;
    int length = 1;
    while (length < capacity)
        length <<= 1;
    return length;
}

// 4-point Catmull-Rom read at a delay of `position` samples behind the newest sample.
inline float readTap (const std::vector<float>& ring, int mask, int writePos, float position) noexcept
{
    const int i = static_cast<int> (position);
    const float t = position - static_cast<float> (i);
    const float* r = ring.data();
    const float y0 = r[(writePos - i) & mask];
    if (t <= 0.0f)
        return y0;

    const float y1 = r[(writePos - i - 1) & mask];
    const float y2 = r[(writePos - i - 2) & mask];
    const float ym1 = i > 0 ? r[(writePos - i + 1) & mask] : y0;
    const float c1 = 0.5f * (y1 - ym1);
    const float c2 = ym1 - 2.5f * y0 + 2.0f * y1 - 0.5f * y2;
    const float c3 = 0.5f * (y2 - ym1) + 1.5f * (y0 - y1);
    return y0 + t * (c1 + t * (c2 + t * c3));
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

template <TapeDeck::Path path>
void TapeDeck::render (const float* inL, const float* inR, float* outL, float* outR, int numSamples) noexcept
{
    constexpr bool stereo = path == Path::stereo;
    constexpr float quarterPi = std::numbers::pi_v<float> * 0.25f;
    constexpr float sqrt2 = 1.41421354f;

    const auto samplesPerMs = static_cast<float> (sampleRate * 0.001);

    const Settings s = settings;
    const float gainGoal = gainTarget();
    const float lowCutGoal = enableTarget (s.lowCutHz > lowCutOnAboveHz);
    const float highCutGoal = enableTarget (s.highCutHz < highCutOnBelowHz);
    const float saturationGoal = enableTarget (s.drive > saturationOnAboveDrive);

    auto& left = channels[0];
    auto& right = channels[1];
    float firstDelay = 0.0f, lastDelay = 0.0f;

    for (int i = 0; i < numSamples; ++i)
    {
        const float delay = delaySmoother.next (s.delayMs);
        const float depth = depthSmoother.next (s.depthMs);
        const float wow = wowSmoother.next (s.wow);
        const float flutter = flutterSmoother.next (s.flutter);
        const float gain = gainSmoother.next (gainGoal);
        const float pan = panSmoother.next (s.pan);
        const float spread = spreadSmoother.next (s.spread);
        const float lowCutMix = lowCutEnable.next (lowCutGoal);
        const float highCutMix = highCutEnable.next (highCutGoal);
        const float saturationMix = saturationEnable.next (saturationGoal);

        lfo.advance (s.shape, s.rateHz);
        const auto lfoValue = lfo.value<stereo> (spread);

        const float wowL = left.wow.next (sampleRate);
        const float flutterL = left.flutter.next();
        const float dL = std::max (0.0f, (delay + depth * lfoValue.left + 1.5f * wow * wowL
                                          + 0.12f * flutter * flutterL) * samplesPerMs);
        if (i == 0)
            firstDelay = dL;
        lastDelay = dL;

        const float yL = runChannel (left, inL[i], dL, lowCutMix, highCutMix, saturationMix) * gain;

        if constexpr (path == Path::mono)
        {
            outL[i] += yL;
        }
        else if constexpr (path == Path::monoToStereo)
        {
            // Equal power, -3 dB each side at the centre; exactly nothing on the far side at the ends.
            float gL, gR;
            if (pan <= -0.99999f)
                gL = 1.0f, gR = 0.0f;
            else if (pan >= 0.99999f)
                gL = 0.0f, gR = 1.0f;
            else
                gL = std::cos ((pan + 1.0f) * quarterPi), gR = std::sin ((pan + 1.0f) * quarterPi);
            outL[i] += gL * yL;
            outR[i] += gR * yL;
        }
        else
        {
            // spread 0: the right channel follows the left channel's wow and flutter exactly.
            const float wowR = (1.0f - spread) * wowL + spread * right.wow.next (sampleRate);
            const float flutterR = (1.0f - spread) * flutterL + spread * right.flutter.next();
            const float dR = std::max (0.0f, (delay + depth * lfoValue.right + 1.5f * wow * wowR
                                              + 0.12f * flutter * flutterR) * samplesPerMs);
            const float yR = runChannel (right, inR[i], dR, lowCutMix, highCutMix, saturationMix) * gain;

            // Balance: unity at the centre, far side silent and near side +3 dB at the ends.
            float gL = 1.0f, gR = 1.0f;
            if (std::abs (pan) > 0.000001f)
                gL = sqrt2 * std::cos ((pan + 1.0f) * quarterPi), gR = sqrt2 * std::sin ((pan + 1.0f) * quarterPi);
            // yL and yR already carry the gain: it is applied once per channel.
            outL[i] += yL * gL;
            outR[i] += yR * gR;
        }
    }

    if (numSamples >= 2)
        tapeSpeed = 1.0f - (lastDelay - firstDelay) / static_cast<float> (numSamples - 1);
    currentDelayMs = lastDelay / samplesPerMs;
}

float TapeDeck::runChannel (Channel& ch, float input, float delaySamples,
                            float lowCutMix, float highCutMix, float saturationMix) noexcept
{
    ch.writePos = (ch.writePos + 1) & ch.mask;
    ch.ring[static_cast<size_t> (ch.writePos)] = input;

    const auto lastPosition = static_cast<float> (ch.mask - 4);
    const float clean = readTap (ch.ring, ch.mask, ch.writePos,
                                 std::clamp (delaySamples + static_cast<float> (halfbandDelay), 0.0f, lastPosition));

    float x = clean;
    if (saturationMix < TapeSaturation::activeThreshold)
    {
        ch.saturation.bypass();
    }
    else
    {
        const float early = readTap (ch.ring, ch.mask, ch.writePos, std::clamp (delaySamples, 0.0f, lastPosition));
        x = ch.saturation.process (saturationCurve, clean, early, saturationMix);
    }

    // Both filters run on every sample, so enabling one fades it in without a transient.
    const float lowCut = ch.lowCut.process (x);
    x += lowCutMix * (lowCut - x);
    const float highCut = ch.highCut.process (x);
    x += highCutMix * (highCut - x);
    return x;
}

} // namespace bvx
