/*
 * Drives the stages in a fixed order over sub-blocks that fit the member scratch rows. Tone, drive
 * and compressor rewrite the channels; the mono row is then taken from them, picks up the chorus
 * and feeds the deck, the echo and the space, whose send also carries the echo and the placed
 * double. The settings reach the stages as glide targets, so set only aims and the audio path does
 * the moving. Nothing is processed until prepare has run.
 */
#include "Chain.h"


#include "common/DenormalGuard.h"
#include "common/NonFiniteInput.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace dvn
{

namespace
{
// The chorus noise is an xorshift, which never leaves zero, so neither seed may be 0; two
// different seeds give the voices different noise.
constexpr std::uint32_t chorusSeed1 = 0x9E3779B9u, chorusSeed2 = 0x85EBCA6Bu;
constexpr unsigned int doubleSeed = 8194;

// Multiplies n samples of a and, when given, b by the ramp, which advances one sample per sample.
// A ramp at rest gives the same value throughout: one factor, in a loop that vectorises.
void applyRamp(Ramp& ramp, float* a, float* b, int n) noexcept
{
    if (ramp.idle())
    {
        const float m = ramp.current;
        for (int i = 0; i < n; ++i)
            a[i] *= m;
        if (b != nullptr)
            for (int i = 0; i < n; ++i)
                b[i] *= m;
        return;
    }
    for (int i = 0; i < n; ++i)
    {
        // One step serves both rows; stepping once per row would run the glide at double speed and
        // give the rows different gains.
        const float m = ramp.next();
        a[i] *= m;
        if (b != nullptr)
            b[i] *= m;
    }
}

// The range of a field; NaN stays NaN, which the glides ignore.
float clampField(float value, float low, float high) noexcept
{
    return value < low ? low : (value > high ? high : value);
}
} // namespace

Chain::Chain()
{
    // Seeds and start phases take effect at the engine's reset, which prepare calls. A quarter
    // cycle apart, one voice's triangle starts at its lowest point (-1) while the other's is at 0,
    // so the two sweeps do not coincide.
    chorus[0].seed = chorusSeed1;
    chorus[0].startPhase = 0.0f;
    chorus[1].seed = chorusSeed2;
    chorus[1].startPhase = 0.25f;
}

bvx::TapeDeck::Settings Chain::doubleDeckSettings(double rate) noexcept
{
    // At 48 kHz the setting comes to 24 - 0.479 = 23.521 ms, and the 23 samples add the 0.479 ms
    // back.
    bvx::TapeDeck::Settings s;
    // The deck reads 23 samples behind its nominal delay.
    s.delayMs = static_cast<float>(24.0 - 23000.0 / rate);
    s.rateHz = 0.85f;
    s.depthMs = 1.593f;
    s.wow = 0.25f;
    s.flutter = 0.175f;
    s.drive = 0.2f;
    s.lowCutHz = 20.0f;
    s.highCutHz = 15000.0f;
    s.levelDb = 0.0f;
    s.pan = 0.0f;
    s.invert = false;
    s.mute = false;
    s.spread = 0.0f;
    s.shape = bvx::TapeDeck::sine;
    return s;
}

void Chain::prepare(double newSampleRate)
{
    sampleRate = newSampleRate;
    tone.prepare(sampleRate);
    drive.prepare(sampleRate);
    compressor.prepare(sampleRate);
    for (auto& engine : chorus)
        engine.prepare(sampleRate);

    deck.settings = doubleDeckSettings(sampleRate);
    deck.updateFilters();
    deck.prepare(sampleRate, doubleSeed);

    echo.prepare(sampleRate);
    space.prepare(sampleRate);

    doubleRamp.prepare(sampleRate, 0.0f);
    echoMixRamp.prepare(sampleRate, 1.0f);
    spaceMixRamp.prepare(sampleRate, 1.0f);
    // Amounts are clamped to 0..1, so -1 matches none and the first placement is always worked
    // out.
    doubleAmountUsed = -1.0f;
    // The settings stored last, even from before this call, are then sent again as targets to the
    // freshly prepared stages.
    prepared = true;

    set(settings);
}

void Chain::reset() noexcept
{
    tone.clear();
    drive.clear();
    compressor.clear();
    // The engine's reset also puts its smoothed amount straight on the target and restarts its
    // sweep and noise.
    for (auto& engine : chorus)
        engine.reset();
    deck.reset();
    echo.clear();
    space.reset();
    gainReductionDb = blockGainReductionDb = 0.0f;
}

void Chain::set(const Settings& s) noexcept
{
    // Stored before clamping, so lastSettings returns the fields as they were given.
    settings = s;
    tone.ramp.setTarget(clampField(s.tone, -1.0f, 1.0f));
    drive.ramp.setTarget(clampField(s.drive, 0.0f, 1.0f));
    compressor.amount.setTarget(clampField(s.compressor, 0.0f, 1.0f));
    doubleRamp.setTarget(clampField(s.doubleAmount, 0.0f, 1.0f));
    echo.ramp.setTarget(clampField(s.echo, 0.0f, 1.0f));
    space.ramp.setTarget(clampField(s.space, 0.0f, 1.0f));
    compressor.mix.setTarget(clampField(s.compressorMix, 0.0f, 1.0f));
    echoMixRamp.setTarget(clampField(s.echoMix, 0.0f, 1.0f));
    spaceMixRamp.setTarget(clampField(s.spaceMix, 0.0f, 1.0f));

    const float chorusAmount = clampField(s.chorus, 0.0f, 1.0f);
    // The engine's amount is a plain field with no NaN check of its own; a NaN would enter its
    // smoother and stay there.
    if (!std::isnan(chorusAmount))
        for (auto& engine : chorus)
            engine.amount = chorusAmount;
}

// Needs n of at least 1, since it reads the first amount and compares the rest with it; run passes
// no empty sub-block.
void Chain::mixChorus(float* left, float* right, int n) noexcept
{
    // The smoothed amount rests at one value most of the time: then one mix and one level
    // correction serve the whole sub-block, in loops that vectorise.
    if (std::all_of(chorusAmount + 1, chorusAmount + n, [first = chorusAmount[0]](float x) { return x == first; }))
    {
        const float a = 0.5f * chorusAmount[0];
        // Adds dry and wet as powers, with the wet counted at 0.66 (0.4356 is its square). At full
        // amount a = 0.5, the root is 0.599 and g = 1.669.
        const float g = 1.0f / std::sqrt((1.0f - a) * (1.0f - a) + 0.4356f * a * a);
        const float* wet1 = chorusWet1;
        const float* wet2 = chorusWet2;
        float* sum = mono;
        if (right != nullptr)
            for (int i = 0; i < n; ++i)
            {
                left[i] = g * (left[i] + a * (wet1[i] - left[i]));
                right[i] = g * (right[i] + a * (wet2[i] - right[i]));
            }
        else
            for (int i = 0; i < n; ++i)
            {
                const float w = (wet1[i] + wet2[i]) * 0.5f;
                left[i] = g * (left[i] + a * (w - left[i]));
            }
        // With the mean of both voices, the mono row stays the mean of the mixed channels, and the
        // stages after the chorus hear it too.
        for (int i = 0; i < n; ++i)
        {
            const float w = (wet1[i] + wet2[i]) * 0.5f;
            sum[i] = g * (sum[i] + a * (w - sum[i]));
        }
        return;
    }

    // The amount moves: its level correction is derived only when it changes.
    float a = -1.0f, g = 1.0f;
    for (int i = 0; i < n; ++i)
    {
        // The starting a of -1 lies outside 0..0.5, so the first sample always derives its own g.
        if (0.5f * chorusAmount[i] != a)
        {
            a = 0.5f * chorusAmount[i];
            g = 1.0f / std::sqrt((1.0f - a) * (1.0f - a) + 0.4356f * a * a);
        }
        const float w = (chorusWet1[i] + chorusWet2[i]) * 0.5f;
        if (right != nullptr)
        {
            left[i] = g * (left[i] + a * (chorusWet1[i] - left[i]));
            right[i] = g * (right[i] + a * (chorusWet2[i] - right[i]));
        }
        else
            left[i] = g * (left[i] + a * (w - left[i]));
        mono[i] = g * (mono[i] + a * (w - mono[i]));
    }
}

void Chain::setDoublePlacement(float d) noexcept
{
    // Dry and double cross the stereo field at constant power: at 1 the dry signal sits hard left
    // and the double hard right.
    doubleAmountUsed = d;
    // At d = 0 both dry gains are 1 and both wet gains 0. At d = 0.5 the dry gains are 1.307 left
    // and 0.541 right, the wet ones 0.271 and 0.653.
    const double quarterPi = 0.25 * std::numbers::pi, dd = d;
    doubleDryLeft = static_cast<float>(std::numbers::sqrt2 * std::cos((1.0 - dd) * quarterPi));
    doubleDryRight = static_cast<float>(std::numbers::sqrt2 * std::sin((1.0 - dd) * quarterPi));
    doubleWetLeft = static_cast<float>(std::numbers::sqrt2 * dd * std::cos((1.0 + dd) * quarterPi));
    doubleWetRight = static_cast<float>(std::numbers::sqrt2 * dd * std::sin((1.0 + dd) * quarterPi));
}

void Chain::placeDouble(float* left, float* right, int n) noexcept
{
    if (doubleRamp.idle())
    {
        // The amount holds: the same gains for the whole sub-block, in a loop that vectorises.
        const float d = doubleRamp.current;
        if (right != nullptr)
        {
            if (d != doubleAmountUsed)
                setDoublePlacement(d);
            const float dryLeft = doubleDryLeft, dryRight = doubleDryRight, wetLeft = doubleWetLeft,
                        wetRight = doubleWetRight;
            for (int i = 0; i < n; ++i)
            {
                left[i] = dryLeft * left[i] + wetLeft * doubled[i];
                right[i] = dryRight * right[i] + wetRight * doubled[i];
            }
        }
        else
            for (int i = 0; i < n; ++i)
                left[i] += d * doubled[i];
        // Scaled only after the mix, because the wet gains already contain d; the space send then
        // takes the double at its set amount.
        for (int i = 0; i < n; ++i)
            doubled[i] *= d;
        return;
    }

    for (int i = 0; i < n; ++i)
    {
        const float d = doubleRamp.next();
        if (right != nullptr)
        {
            if (d != doubleAmountUsed)
                setDoublePlacement(d);
            left[i] = doubleDryLeft * left[i] + doubleWetLeft * doubled[i];
            right[i] = doubleDryRight * right[i] + doubleWetRight * doubled[i];
        }
        else
            left[i] += d * doubled[i];
        doubled[i] *= d;
    }
}

void Chain::run(float* const* channels, int numChannels, int numSamples) noexcept
{
    // An early return leaves the last gain reduction reading in place.
    if (!prepared || numChannels <= 0)
        return;
    float* left = channels[0];
    float* right = numChannels > 1 ? channels[1] : nullptr;
    float deepest = 0.0f;
    // A call of 600 samples runs as 256, 256 and 88. Readings are 0 or below, so the smallest is
    // the deepest.
    for (int start = 0; start < numSamples; start += maxSubBlock)
    {
        runSubBlock(left + start, right != nullptr ? right + start : nullptr, std::min(maxSubBlock, numSamples - start));
        deepest = std::min(deepest, compressor.gainReductionDb);
    }
    gainReductionDb = deepest;
}

void Chain::runSubBlock(float* left, float* right, int numSamples) noexcept
{
    // Done before any stage, since a NaN that got into a recursive filter's state would stay
    // there.
    cskl::zeroNonFinite(left, numSamples);
    if (right != nullptr)
        cskl::zeroNonFinite(right, numSamples);

    tone.process(left, right, numSamples);
    drive.process(left, right, numSamples);
    compressor.process(left, right, numSamples);

    // Chorus: both voices hear the mono sum; the first goes left, the second right.
    for (int i = 0; i < numSamples; ++i)
        mono[i] = right != nullptr ? (left[i] + right[i]) * 0.5f : left[i];
    Yenvaro::ChorusEngine::processPair(chorus[0], chorus[1], mono, chorusWet1, chorusWet2, chorusAmount, numSamples);
    // The smoothed amount nears 0 exponentially, so a small threshold ends the fade. Once below
    // it, with the target at 0, the channels and the mono row are not touched.
    const bool chorusSilent = chorus[0].amount <= 0.0f && chorus[1].amount <= 0.0f
                              && chorus[0].smoothedAmount() < 0.0001f && chorus[1].smoothedAmount() < 0.0001f;
    if (!chorusSilent)
        mixChorus(left, right, numSamples);

    // Double: the deck plays the mono sum after the chorus.
    std::fill(doubled, doubled + numSamples, 0.0f);
    deck.process(mono, nullptr, doubled, nullptr, numSamples);
    // Read once, before placeDouble can advance the ramp, so placement and space send agree for
    // this sub-block. While it is false the row holds the deck's unscaled output, which must stay
    // out of the send.
    const bool doublePlaced = !doubleRamp.restsAt(0.0f);
    if (doublePlaced)
        placeDouble(left, right, numSamples);

    echo.process(mono, echoReturn, numSamples);
    // Scaled before the space send is built, so the echo mix also sets how much echo reaches the
    // space.
    if (!echoMixRamp.restsAt(1.0f))
        applyRamp(echoMixRamp, echoReturn, nullptr, numSamples);

    for (int i = 0; i < numSamples; ++i)
        spaceSend[i] = mono[i] + echoReturn[i];
    if (doublePlaced)
        for (int i = 0; i < numSamples; ++i)
            spaceSend[i] += 0.5f * doubled[i];
    space.process(spaceSend, spaceLeft, spaceRight, numSamples);
    if (!spaceMixRamp.restsAt(1.0f))
        applyRamp(spaceMixRamp, spaceLeft, spaceRight, numSamples);

    const float echoOn = echo.ramp.restsAt(0.0f) ? 0.0f : 1.0f;
    const float spaceOn = space.ramp.restsAt(0.0f) ? 0.0f : 1.0f;
    // Leaving here keeps the samples bit for bit: adding zero would turn a -0.0 into +0.0.
    if (echoOn == 0.0f && spaceOn == 0.0f)
        return;
    for (int i = 0; i < numSamples; ++i)
    {
        // The echo goes equally to both sides, and the 0 or 1 factors drop a stage at rest while
        // the other plays. A single channel gets the mean of the two space sides.
        const float e = echoOn * echoReturn[i];
        if (right != nullptr)
        {
            left[i] += e + spaceOn * spaceLeft[i];
            right[i] += e + spaceOn * spaceRight[i];
        }
        else
            left[i] += e + spaceOn * (spaceLeft[i] + spaceRight[i]) * 0.5f;
    }
}

void Chain::process(float* const* channels, int numChannels, int numSamples) noexcept
{
    cskl::ScopedDenormalGuard denormals;
    run(channels, numChannels, numSamples);
    blockGainReductionDb = gainReductionDb;
}

} // namespace dvn
