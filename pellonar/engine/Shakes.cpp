/*
 * Turns button presses and seeded random events into heat, a kick level, parameter wobble, and
 * timed flips and swaps. In a sub-block the clock advances first, because the ends of flips and
 * swaps are compared with it. The button is handled before the accidents, which add to its flags
 * and can replace the blow it drew; kick level, moment and wobble then read the outcome of both.
 * Module targets mark flips as running, and once the levels have moved the finished flips are
 * released.
 */
#include "Shakes.h"

#include "Law.h"
#include "Moment.h"
#include "Settings.h"
#include "SignalHelpers.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace pln
{

namespace
{
float draw(std::uint32_t seed, std::uint32_t key, std::int64_t index)
{
    return static_cast<float>(hash01(seed, key, index));
}

// Eight equal bins, so r = 0.5 gives module 4. The cap at 7 covers r = 1.0, which the cast to
// float in draw() can make from a double just below 1.
int pickModule(float r)
{
    return std::min(7, static_cast<int>(std::floor(8.0f * r)));
}
} // namespace

// The factors cached in steps stay, since they depend on block length, sample rate and heat and
// not on past events. With clock and flipUntil both at 0 no flip is active, because a flip needs
// clock < flipUntil.
void Shakes::reset(bool kickSwitch)
{
    pressed = repeated = starts = false;
    envelope = 0.0f;
    eventIndex = 0;
    kickSmooth = 0.0f;
    kickLevel = 0.0f;
    kickHeld = kickSwitch;
    heat = 0.0f;
    holdTime = 0.0;
    nextRepeat = 0.0;
    sinceKick = 1e9f;
    kickAmount = 1.0f;
    kickKey = 0;
    kickModule = -1;
    kickWasAccident = false;
    std::fill(std::begin(kickShare), std::end(kickShare), 1.0f);
    std::fill(std::begin(kickShareTarget), std::end(kickShareTarget), 1.0f);
    tapeKickKind = 0;
    kickPeak = 0.0f;
    clock = 0.0;
    std::fill(std::begin(flipUntil), std::end(flipUntil), 0.0);
    swapUntil = 0.0;
    swapIndex = -1;
    std::fill(std::begin(flipping), std::end(flipping), false);
    crazy = 0.0f;
    crazyShown = 0.0f;
    crazyRising = false;
    std::fill(std::begin(wobble), std::end(wobble), 0.0f);
    lastAccident = -1;
}

void Shakes::advanceClock(double t)
{
    clock += t;
    sinceKick = std::min(sinceKick + static_cast<float>(t), 1e9f);
    if (!(t == steps.heatT))
    {
        steps.heatT = t;
        steps.heatDecay = static_cast<float>(std::exp(-t / 5.0));
    }
    // The small linear drain lets heat reach zero in finite time, where the exponential alone
    // would only approach it. From 1.0 it takes about 12 seconds. The cut below also catches the
    // negative values the drain can produce.
    heat = heat * steps.heatDecay - 0.02f * static_cast<float>(t);
    if (heat < 0.003f)
        heat = 0.0f;
}

void Shakes::drawBlow(std::uint32_t seed, std::int64_t index, std::uint32_t kindKey, std::uint32_t shareKey)
{
    // kindKey, kindKey + 1 and kindKey + 2 give the tape kind, the amount and the module.
    const float kind = draw(seed, kindKey, index);
    tapeKickKind = kind < 0.5f ? 0 : (kind < 0.75f ? 1 : 2);
    // Between 0.5 and 1.3 when cold, and up to 1.8 times that at full heat.
    kickAmount = (0.5f + 0.8f * draw(seed, kindKey + 1, index)) * (1.0f + 0.8f * heat);
    kickModule = pickModule(draw(seed, kindKey + 2, index));
    for (int m = 0; m < kModuleCount; ++m)
        kickShareTarget[m] = m == kickModule
                                 ? 1.0f
                                 : std::min(1.0f, (1.0f + heat) * (0.35f + 0.5f * draw(seed, shareKey + m, index)));
    if (kickSmooth < 0.01f) // nothing is ringing yet: the shares need not glide
        std::copy(std::begin(kickShareTarget), std::end(kickShareTarget), std::begin(kickShare));
}

void Shakes::flip(std::uint32_t seed, std::int64_t index, std::uint32_t moduleKey, std::uint32_t timeKey)
{
    const int f = pickModule(draw(seed, moduleKey, index));
    // Lasts 2 to 5 seconds when cold and twice that at full heat. A new flip of the same module
    // replaces the old end time and does not add to it.
    flipUntil[f] = clock + (1.0 + heat) * (2.0 + 3.0 * hash01(seed, timeKey, index));
}

void Shakes::shake(bool kickSwitch, double ppq, double tempo, double t, std::uint32_t seed)
{
    pressed = repeated = false;
    if (kickSwitch)
    {
        // The sixteenth note of the song, kept apart from the accident keys.
        const std::int64_t key = static_cast<std::int64_t>(std::floor(4.0 * ppq)) ^ kShakeKeyBase;

        float heatStep = 0.0f;
        float strength = 0.0f;
        if (kickHeld)
        {
            holdTime += t;
            if (holdTime >= nextRepeat)
            {
                repeated = true;
                // Adding to the due time, not to holdTime, keeps the repeats on an even grid
                // whatever the sub-block length. At 120 bpm the step is 0.25 s.
                nextRepeat += 30.0 / tempo; // an eighth note later
                heatStep = 0.05f;
                strength = 0.6f;
            }
        }
        else
        {
            pressed = true;
            holdTime = 0.0;
            nextRepeat = 30.0 / tempo;
            heatStep = 0.22f;
            strength = 1.0f;
        }

        if (pressed || repeated)
        {
            // Heat rises before the blow is drawn and the thresholds are tested, so a press
            // already counts its own 0.22.
            heat = std::min(1.0f, heat + heatStep);
            kickPeak = std::max(kickPeak, strength);
        }

        // A repeat keeps the kind, amount and module of the press that began it, and leaves
        // sinceKick running.
        if (pressed)
        {
            kickKey = static_cast<int>(key);
            sinceKick = 0.0f;
            kickWasAccident = false;
            drawBlow(seed, key, 0x7A01u, 0x7A10u);
        }

        const float h = heat;
        // Leaving decay aside, quick presses bring heat to 0.22, 0.44, 0.66 and 0.88: the second
        // flips one module, the third draws two flips, and the fourth also swaps. Both draws of a
        // pair may hit the same module.
        if (h >= 0.35f && (pressed || (repeated && draw(seed, 0x7A07u, key) < 0.2f)))
        {
            flip(seed, key, 0x7A20u, 0x7A30u);
            if (h > 0.65f)
                flip(seed, key, 0x7A21u, 0x7A31u);
        }

        if (h >= 0.7f && (pressed || (repeated && draw(seed, 0x7A08u, key) < 0.1f)))
        {
            // Seven possible values, 0 to 6, because a chain of eight has seven neighbouring
            // pairs.
            swapIndex = std::min(6, static_cast<int>(std::floor(7.0f * draw(seed, 0x7A09u, key))));
            swapUntil = clock + (1.0 + h) * (3.0 + 3.0 * hash01(seed, 0x7A0Au, key));
        }
    }
    // Assigned with the switch off as well, so last sub-block's flag is cleared before accidents()
    // may raise it again. kickHeld changes last because the press test above needs its previous
    // value.
    starts = pressed || repeated;
    kickHeld = kickSwitch;
}

void Shakes::expireSwap()
{
    if (swapIndex >= 0 && clock >= swapUntil)
        swapIndex = -1;
}

void Shakes::accidents(int accidents, float kaputt, double seconds, std::uint32_t seed)
{
    const float rate = accidents == 1 ? 0.05f : (accidents == 2 ? 0.15f : 0.0f);
    // The chance that a given second holds an accident. With kaputt 0.25 and choice 2 it is 0.15 *
    // 0.125, about 0.019.
    const float q = rate * kaputt * std::sqrt(kaputt);

    envelope = 0.0f;
    std::int64_t winner = 0;
    if (q > 0.0f)
    {
        const auto whole = static_cast<std::int64_t>(std::floor(seconds));
        // An accident starts within its second j and lasts at most 1.8 s, so it is over by j +
        // 2.8. Looking back two whole seconds therefore finds every one still running.
        for (std::int64_t j = whole - 2; j <= whole; ++j)
        {
            if (!(draw(seed, 0xACC1u, j) < q))
                continue;
            const double start = static_cast<double>(j) + hash01(seed, 0xBDD0u, j);
            const double length = 0.5 + 1.3 * hash01(seed, 0x8EE3u, j);
            const double u = (seconds - start) / length;
            if (u > 0.0 && u < 1.0)
            {
                // The squared sine begins and ends at zero with zero slope, so the envelope has no
                // corner at either end.
                const double s = std::sin(std::numbers::pi * u);
                const auto e = static_cast<float>(s * s * (0.6 + 0.4 * hash01(seed, 0x9FF2u, j)));
                if (e > envelope) // the first one wins a tie
                {
                    envelope = e;
                    winner = j;
                }
            }
        }
    }

    // lastAccident survives the end of the envelope, so one accident strikes once. If two overlap,
    // the handover to the stronger one counts as a new strike.
    const bool newAccident = envelope > 0.0f && winner != lastAccident;
    if (newAccident)
    {
        lastAccident = winner;
        sinceKick = 0.0f;
        drawBlow(seed, winner, 0xD6C1u, 0xD6D0u);
        kickWasAccident = true;
        starts = true;
    }

    // A new accident outranks a press in the same sub-block, matching the blow just drawn; a
    // running accident outranks only an earlier press.
    if (newAccident)
        eventIndex = static_cast<int>(winner);
    else if (pressed)
        eventIndex = kickKey;
    else if (envelope > 0.0f)
        eventIndex = static_cast<int>(winner);
    else
        eventIndex = kickKey;
}

void Shakes::updateKickLevel(int n, double sampleRate)
{
    if (n != steps.kickN || !(sampleRate == steps.kickRate))
    {
        steps.kickN = n;
        steps.kickRate = sampleRate;
        steps.kickSmoothStep = static_cast<float>(poleSeconds(0.004, sampleRate, n));
        steps.kickPeakDecay = static_cast<float>(std::exp(-n / (0.8 * sampleRate)));
    }
    // The follower moves before the peak decays, so it sees a new peak at full height. With 48
    // samples at 48 kHz the step is 0.22, and a full press first gives 0.22.
    kickSmooth += steps.kickSmoothStep * (kickPeak - kickSmooth);
    kickLevel = std::max(envelope, kickSmooth);
    kickPeak *= steps.kickPeakDecay;
}

void Shakes::fillMoment(Moment& moment) const
{
    moment.kickStarts = starts;
    moment.kickPressed = pressed;
    moment.kickRepeated = repeated;
    moment.eventIndex = eventIndex;
    moment.heat = heat;
    moment.sinceKick = sinceKick;
    moment.tapeKickKind = tapeKickKind;
    moment.kickAmount = kickAmount;
}

void Shakes::applyWobble(Settings& values, double seconds, double t, int n, double sampleRate, std::uint32_t seed)
{
    if (pressed)
        wobbleKey = eventIndex;

    // A press lasts one sub-block, so crazyRising carries the rise on until 0.97, roughly 0.4 s
    // from rest. Only then does the fall begin.
    if (pressed || repeated || crazyRising)
    {
        if (!(t == steps.riseT))
        {
            steps.riseT = t;
            steps.crazyRise = static_cast<float>(1.0 - std::exp(-t / 0.12));
        }
        crazy += (1.0f - crazy) * steps.crazyRise;
        crazyRising = crazy < 0.97f;
    }
    else
    {
        if (!(t == steps.fallT) || !(heat == steps.fallHeat))
        {
            steps.fallT = t;
            steps.fallHeat = heat;
            steps.crazyFall = static_cast<float>(std::exp(-t / ((1.0 + 1.5 * heat) * 1.6)));
        }
        crazy *= steps.crazyFall;
    }

    // The offsets must have settled too; leaving while one is still large would make its parameter
    // jump.
    bool still = crazy < 1e-4f;
    for (const float w : wobble)
        still = still && std::abs(w) < 1e-5f;
    if (still)
    {
        crazyShown = 0.0f;
        return;
    }

    if (n != steps.wobbleN || !(sampleRate == steps.wobbleRate))
    {
        steps.wobbleN = n;
        steps.wobbleRate = sampleRate;
        steps.wobbleStep = static_cast<float>(poleSeconds(0.06, sampleRate, n));
    }
    const float c = steps.wobbleStep;
    const float scale = 0.55f * crazy * (1.0f + 0.8f * heat);
    for (int i = 0; i < 13; ++i)
    {
        const law::CrazyEntry& entry = law::crazy[i];
        // A fixed offset per parameter and event.
        const auto mixed = seed ^ 0xC4A2u ^
                           (static_cast<std::uint32_t>(wobbleKey) * 0x28B7BC6Fu + static_cast<std::uint32_t>(i) * 0x9E3779B1u);
        const auto a = static_cast<float>(hashMix01(mixed));
        const auto v = static_cast<float>(smoothNoise(seed, 0xC4B0u + static_cast<std::uint32_t>(i), 7.3 * i + 3.5 * seconds));
        // The last factor fits the offset to the field's span: 1 for a range of 0 to 1, 2 for a
        // range of -1 to 1.
        const float target = ((2.0f * a - 1.0f) + 0.7f * crazy * v) * scale * (1.0f - entry.minimum);
        wobble[i] += c * (target - wobble[i]);
        // The clamp limits the value handed on, not the stored offset, so the smoothing continues
        // undisturbed at the end of a range.
        values.*entry.field = std::clamp(values.*entry.field + wobble[i], entry.minimum, 1.0f);
    }
    crazyShown = crazy;
}

void Shakes::moduleTargets(int solo, const float (&onWeights)[kModuleCount], double t, int n, double sampleRate,
                           float (&targets)[kModuleCount], float (&rates)[kModuleCount])
{
    if (n != steps.shareN || !(sampleRate == steps.shareRate))
    {
        steps.shareN = n;
        steps.shareRate = sampleRate;
        steps.shareStep = static_cast<float>(poleSeconds(0.03, sampleRate, n));
    }
    const float shareStep = steps.shareStep;
    // A flipping module's level moves at 2 per second, any other's in 30 ms.
    const auto flipRate = static_cast<float>(2.0 * t);
    // The largest change per sub-block: 48 samples at 48 kHz give 1/30, so a full swing takes 30
    // sub-blocks.
    const auto plainRate = static_cast<float>(n / (0.03 * sampleRate));
    for (int m = 0; m < kModuleCount; ++m)
    {
        const bool flippedNow = clock < flipUntil[m];
        if (flippedNow)
            flipping[m] = true;
        if (solo >= 0)
            targets[m] = m == solo ? 1.0f : 0.0f; // solo overrides flips
        else
            targets[m] = flippedNow ? 1.0f - onWeights[m] : onWeights[m];
        // Uses the flipping flag and not flippedNow, so the way back after a flip is as slow as
        // the way in.
        rates[m] = flipping[m] ? flipRate : plainRate;
        kickShare[m] += shareStep * (kickShareTarget[m] - kickShare[m]);
    }
}

// The comparison is exact, so the heard level has to land on its target and not merely come near
// it. Until it does, the module keeps the slow flip rate.
void Shakes::clearDueFlips(const float (&heardLevels)[kModuleCount], const float (&targets)[kModuleCount])
{
    for (int m = 0; m < kModuleCount; ++m)
        if (flipping[m] && clock >= flipUntil[m] && heardLevels[m] == targets[m])
            flipping[m] = false;
}

} // namespace pln
