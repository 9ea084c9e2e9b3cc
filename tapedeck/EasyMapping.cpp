/*
 * Turns three macro controls (delay, movement, offset) and a set of trims into delay, rate, depth,
 * wow and flutter for two tapes, and works the trims back out of given settings. mapEasy takes
 * tape L from mapEasyDeckB and scales L's untrimmed values by the offset for tape R; solveEasy
 * calls mapEasy for those bases and keeps the differences. Rate and depth trims are steps in the
 * 0..1 position of a TrimRange, the others are in the setting's own unit. EasyRefs fetches the
 * current control values and feeds them to mapEasy.
 */
#include "tapedeck/EasyMapping.h"

#include <algorithm>
#include <cmath>

namespace bvx
{

float TrimRange::snapToLegalValue (float value) const noexcept
{
    // The grid counts from start, not from zero: start 1, interval 0.5 and value 2.3 give step 3,
    // so 2.5. An interval of 0 leaves the value continuous.
    if (interval > 0.0f)
        value = start + interval * std::floor ((value - start) / interval + 0.5f);

    // An empty or reversed range also answers start.
    if (value <= start || end <= start)
        return start;

    return value >= end ? end : value;
}

float TrimRange::convertTo0to1 (float value) const noexcept
{
    // end must differ from start, or this divides by zero.
    const float proportion = std::clamp ((value - start) / (end - start), 0.0f, 1.0f);

    if (skew == 1.0f)
        return proportion;

    return std::pow (proportion, skew);
}

float TrimRange::convertFrom0to1 (float proportion) const noexcept
{
    proportion = std::clamp (proportion, 0.0f, 1.0f);

    // The inverse of the power above: with skew 0.5, 0.25 maps to 0.5 and back. Zero is left out
    // because its logarithm is infinite.
    if (skew != 1.0f && proportion > 0.0f)
        proportion = std::exp (std::log (proportion) / skew);

    return start + (end - start) * proportion;
}

float normalisedPosition (const TrimRange& range, float value) noexcept
{
    return range.convertTo0to1 (range.snapToLegalValue (value));
}

// The trim moves the position, not the value: on a linear 0..10 range, 2 with trim 0.3 becomes 5.
float applyTrim (const TrimRange& range, float value, float trim) noexcept
{
    const float moved = std::clamp (normalisedPosition (range, value) + trim, 0.0f, 1.0f);
    return range.snapToLegalValue (range.convertFrom0to1 (moved));
}

ProMotion EasyMapping::tapeMotion (int tape) const noexcept
{
    if (tape == 0)
        return { delayMsL, rateHzL, depthMsL, wowL, flutterL };

    return { delayMsR, rateHzR, depthMsR, wowR, flutterR };
}

namespace
{
    // Oscillator depth for a deck with delay d at movement m: grows with the
    // delay and, steeply, towards full movement.
    float depthFor (float d, float m) noexcept
    {
        // The steep term reaches full weight at d = 20. There m = 0.5 gives 0.875 + 0.578 = 1.45,
        // and m = 1 gives 20.25, clamped to 20.
        const float depth = (0.07f * d + 0.35f) * m + 18.5f * std::pow (m, 5.0f) * std::min (d / 20.0f, 1.0f);
        return std::clamp (depth, 0.0f, 20.0f);
    }

    // Rounds to a multiple of 1 / scale, halves away from zero.
    float roundTo (float value, float scale) noexcept
    {
        return std::round (value * scale) / scale;
    }

    float percent (float value) noexcept
    {
        return roundTo (std::clamp (value, 0.0f, 100.0f), 10.0f);
    }
}

EasyDeckB mapEasyDeckB (float delayEasy, float movement, float rateTrim, float depthTrim, float wowTrim,
                        float flutterTrim) noexcept
{
    const float m = std::clamp (movement * 0.01f, 0.0f, 1.0f);
    const float d = std::clamp (delayEasy, 0.0f, 40.0f);

    EasyDeckB result;
    result.delay = d;
    // Runs from 0.2 at rest to 1.5 at full movement. rate0 stays untrimmed because mapEasy builds
    // tape R on it.
    result.rate0 = 1.3f * m + 0.2f;
    result.rate = applyTrim (easyRateRange, result.rate0, rateTrim);
    result.depth0 = depthFor (d, m);
    result.depth = applyTrim (easyDepthRange, result.depth0, depthTrim);
    result.wow = percent (50.0f * m + wowTrim);
    result.flutter = percent (35.0f * m + flutterTrim);
    return result;
}

EasyMapping mapEasy (float delayEasy, float movement, float offset, const EasyTrims& trims) noexcept
{
    const float D = std::clamp (delayEasy, 0.0f, 40.0f);
    const float m = std::clamp (movement * 0.01f, 0.0f, 1.0f);
    const float o = std::clamp (offset * 0.01f, 0.0f, 1.0f);

    // Tape L follows the macros as a single deck would.
    const EasyDeckB tapeL = mapEasyDeckB (delayEasy, movement, trims.rateTrim, trims.depthTrim, trims.wowTrim, trims.flutterTrim);
    const float rL = tapeL.rate0;
    const float depthL = tapeL.depth0;

    // At full offset a delay of 20 becomes 28 and the rate is 1.6 times L's.
    const float dR = D * (1.0f + 0.4f * o);
    const float rR = rL * (1.0f + 0.6f * o);
    const float depthR = depthFor (dR, m); // the untrimmed delay: "r_delay_trim" never changes the depth
    const float wow = 50.0f * m;
    const float flutter = 35.0f * m;

    EasyMapping result;
    result.delayMsL = tapeL.delay;
    result.rateHzL = tapeL.rate;
    result.depthMsL = tapeL.depth;
    result.wowL = tapeL.wow;
    result.flutterL = tapeL.flutter;

    result.delayMsR = roundTo (std::clamp (dR + trims.rDelayTrim, 0.0f, 120.0f), 100.0f);
    // L's trim moves both tapes and R's own comes on top; they are added first so that the sum is
    // clamped only once.
    result.rateHzR = applyTrim (easyRateRange, rR, trims.rateTrim + trims.rRateTrim);
    result.depthMsR = applyTrim (easyDepthRange, depthR, trims.depthTrim + trims.rDepthTrim);
    result.wowR = percent (wow + trims.wowTrim + trims.rWowTrim);
    result.flutterR = percent (flutter + trims.flutterTrim + trims.rFlutterTrim);

    result.rateBaseL = rL;
    result.depthBaseL = depthL;
    result.rateBaseR = rR;
    result.depthBaseR = depthR;
    result.delayBaseR = dR;
    return result;
}

EasySettings solveEasy (const ProMotion& tapeL, const ProMotion& tapeR, float movement, float offset) noexcept
{
    const float N = std::clamp (tapeL.delayMs, 0.0f, 40.0f);
    const float M = std::clamp (movement, 0.0f, 100.0f);
    const float O = std::clamp (offset, 0.0f, 100.0f);
    const float m = M * 0.01f;

    // Only the bases are read from this result, and they do not depend on the trims passed.
    const EasyMapping base = mapEasy (N, M, O, EasyTrims {});

    EasySettings easy;
    EasyTrims& t = easy.trims;
    easy.varispeed = N;
    t.rateTrim = normalisedPosition (easyRateRange, tapeL.rateHz) - normalisedPosition (easyRateRange, base.rateBaseL);
    t.depthTrim = normalisedPosition (easyDepthRange, tapeL.depthMs) - normalisedPosition (easyDepthRange, base.depthBaseL);
    t.wowTrim = tapeL.wow - 50.0f * m;
    t.flutterTrim = tapeL.flutter - 35.0f * m;
    t.rDelayTrim = tapeR.delayMs - base.delayBaseR;
    // mapEasy adds both trims for R, so L's must be known first and taken off here.
    t.rRateTrim = normalisedPosition (easyRateRange, tapeR.rateHz) - normalisedPosition (easyRateRange, base.rateBaseR) - t.rateTrim;
    t.rDepthTrim = normalisedPosition (easyDepthRange, tapeR.depthMs) - normalisedPosition (easyDepthRange, base.depthBaseR) - t.depthTrim;
    // With movement 50, L at 30 and R at 40: wowTrim = 5 and rWowTrim = 15 - 5 = 10, and mapEasy
    // returns 25 + 5 + 10 = 40.
    t.rWowTrim = (tapeR.wow - 50.0f * m) - t.wowTrim;
    t.rFlutterTrim = (tapeR.flutter - 35.0f * m) - t.flutterTrim;
    return easy;
}

bool EasyRefs::isEasy() const noexcept
{
    return mode() < 0.5f;
}

EasyTrims EasyRefs::readTrims() const noexcept
{
    auto read = [this] (int i) { return trims[(size_t) i](); };
    // Filled by position, so the order of trims must match the order of the fields in EasyTrims.
    return { read (0), read (1), read (2), read (3), read (4), read (5), read (6), read (7), read (8) };
}

EasyMapping EasyRefs::readMapping() const noexcept
{
    return mapEasy (varispeed(), movement(), offset(), readTrims());
}

} // namespace bvx
