/*
 * Turns sound values and the moment's modulation into a rotary record each sub-block, then
 * replaces the buffers in place with a blend of delayed input and rotary output. Every block first
 * goes through start, which either finishes it as a plain delay or leaves it to the chunk loops.
 * Those loops let the rotary read the input into the wet buffers before the crossfade overwrites
 * it. Both paths advance the same latency lines, so switching on or off keeps the delay
 * continuous. prepare must come before the first run, since it sizes the lines and the rotary.
 */
#include "RotorModule.h"

#include "Moment.h"
#include "Settings.h"


#include <algorithm>
#include <cstdint>
#include <numbers>

namespace pln
{
namespace
{
constexpr std::uint32_t kSpeedWanderKey = 0x50;
constexpr float kWetTrim = 0.6f;
} // namespace

void RotorState::prepare(double rate)
{
    sampleRate = rate;
    latencyLeft.prepare(8); // room for the 4-sample delay
    latencyRight.prepare(8);
    rotary.prepare(rate);
    reset();
}

// The record goes in before the rotary's reset because that reset jumps ramps and rotor speeds to
// the targets the record sets. With asleep set, the next block that is on resets the rotary again
// with its fresh record.
void RotorState::reset()
{
    latencyLeft.clear();
    latencyRight.clear();
    display = 0.0f;
    asleep = true;
    rotary.setSettings(record);
    rotary.reset();
}

void RotorState::fillRecord(const Settings& settings, const Moment& moment)
{
    const float kaputt = moment.kaputt;
    // A kick slows both rotors (to a fifth at kick 1); kaputt lets their speeds wander by +-35 %.
    const auto wander = static_cast<float>(
        smoothNoise(static_cast<std::uint32_t>(moment.seed), kSpeedWanderKey, 0.7 * moment.seconds));
    // One factor scales all four speeds, so horn and drum keep their ratio. A full kick without
    // kaputt gives 0.2, taking the horn's fast speed from 410 to 82 rpm; kaputt 1 with a wander of
    // 1 and no kick gives 1.35.
    const float s = (1.0f - 0.8f * moment.kickLevel) * (1.0f + 0.35f * kaputt * wander);

    record.speed = std::clamp(settings.rotorSpeed, 0, 2);
    // Kaputt adds drive on top of the sound's own, so the sum can pass the limit: 0.8 with kaputt
    // 1 makes 1.2 and is held at 1.
    record.drive = std::clamp(settings.rotorDrive + 0.4f * kaputt, 0.0f, 1.0f);
    record.balance = std::clamp(settings.rotorBalance, -1.0f, 1.0f);
    record.room = 0.2f;
    // Full amount makes the rotary return only its cabinet signal; the blend with the dry input
    // happens in crossfadeChunk, where the dry part is delayed.
    record.amount = 1.0f;
    record.outputDb = 0.0f;
    record.hornSlowRpm = 46.0f * s;
    record.hornFastRpm = 410.0f * s;
    record.hornRamp = 0.8f;
    record.hornMicCm = 35.0f;
    record.hornMicAngle = 0.5f;
    record.hornDirection = 1.0f;
    record.hornMute = false;
    record.drumSlowRpm = 41.0f * s;
    record.drumFastRpm = 400.0f * s;
    record.drumRamp = 11.0f;
    record.drumMicCm = 35.0f;
    record.drumMicAngle = 0.0f;
    record.drumDirection = -1.0f;
    record.drumMute = false;
}

bool RotorState::start(const Settings& settings, float* left, float* right, int count, const Moment& moment,
                       float levelStart, float levelEnd)
{
    fillRecord(settings, moment);

    if (levelsOff(levelStart, levelEnd))
    {
        asleep = true; // the rotor clears nothing when it goes off
        passDelayed(left, right, count);
        return false;
    }

    if (asleep)
    {
        // Waking resets the rotary, so the rotors start at their target speeds without spin-up.
        asleep = false;
        rotary.setSettings(record);
        rotary.reset();
    }
    // For a rotary already awake this is the only hand-over, so changed speeds are approached with
    // the rotors' inertia.
    rotary.setSettings(record);
    return true;
}

// A chunk of the rotary's output (in wetLeft/wetRight) through the latency lines and the
// crossfade: the dry signal is what the line gave 4 samples back, then the crossfade goes toward
// 0.6 times the wet signal. A steady level is the same at every sample.
void RotorState::crossfadeChunk(float* left, float* right, int start, int chunk, int count,
                                float levelStart, float levelEnd)
{
    const bool steady = levelStart == levelEnd;
    const auto crossfadeDelayed = [&](DelayLine& line, float* samples, const float* wet) {
        std::array<float, kScratch> dry;
        // Nothing of this chunk is in the line yet, so ago(0) is the sample just before it. Sample
        // 0 therefore reads ago(3), four samples back, and sample 3 reads ago(0).
        for (int i = 0; i < std::min(chunk, kLatency); ++i)
            dry[static_cast<std::size_t>(i)] = line.ago(kLatency - 1 - i);
        for (int i = kLatency; i < chunk; ++i)
            dry[static_cast<std::size_t>(i)] = samples[i - kLatency];
        // Only the samples the line can hold are written; the write index moves by the whole chunk.
        const int kept = std::min(chunk, line.size());
        line.write = (line.write + chunk - kept) & line.mask;
        // The raw input must enter the line before the loops below overwrite samples with the mix.
        for (int i = chunk - kept; i < chunk; ++i)
            line.push(samples[i]);
        if (steady)
        {
            for (int i = 0; i < chunk; ++i)
                samples[i] = crossfade(dry[static_cast<std::size_t>(i)], kWetTrim * wet[i], levelStart);
        }
        else
        {
            // The level is taken at the position in the whole sub-block, so a ramp runs on across
            // chunks: in a block of 64, the second chunk starts at 32.
            for (int i = 0; i < chunk; ++i)
                samples[i] = crossfade(dry[static_cast<std::size_t>(i)], kWetTrim * wet[i],
                                       levelAt(levelStart, levelEnd, start + i, count));
        }
    };
    crossfadeDelayed(latencyLeft, left, wetLeft.data());
    if (right != nullptr)
        crossfadeDelayed(latencyRight, right, wetRight.data());
}

void RotorState::runChunks(float* left, float* right, int count, float levelStart, float levelEnd)
{
    // The rotary runs in scratch-sized chunks; the crossfade follows each chunk.
    for (int start = 0; start < count; start += kScratch)
    {
        const int chunk = std::min(kScratch, count - start);
        float* l = left + start;
        float* r = right != nullptr ? right + start : nullptr;
        // Without a right buffer the rotary folds both its channels into wetLeft as their mean.
        rotary.process(l, r, wetLeft.data(), r != nullptr ? wetRight.data() : nullptr, chunk);
        crossfadeChunk(l, r, start, chunk, count, levelStart, levelEnd);
    }
    // The horn's angle as a fraction of a turn: pi radians gives 0.5.
    display = static_cast<float>(rotary.hornAngle() / (2.0 * std::numbers::pi));
}

void RotorState::run(const Settings& settings, float* left, float* right, int count, const Moment& moment,
                     float levelStart, float levelEnd)
{
    if (start(settings, left, right, count, moment, levelStart, levelEnd))
        runChunks(left, right, count, levelStart, levelEnd);
}

void RotorState::runPair(RotorState& a, const Call& callA, RotorState& b, const Call& callB, int count,
                         const Moment& moment)
{
    const bool onA = a.start(callA.settings, callA.left, callA.right, count, moment, callA.levelStart, callA.levelEnd);
    const bool onB = b.start(callB.settings, callB.left, callB.right, count, moment, callB.levelStart, callB.levelEnd);
    // A rotor that is off already had its block delayed inside start, so only one that is on still
    // needs its chunks run.
    if (!onA || !onB)
    {
        if (onA)
            a.runChunks(callA.left, callA.right, count, callA.levelStart, callA.levelEnd);
        if (onB)
            b.runChunks(callB.left, callB.right, count, callB.levelStart, callB.levelEnd);
        return;
    }
    for (int start = 0; start < count; start += kScratch)
    {
        const int chunk = std::min(kScratch, count - start);
        // A missing right buffer has to stay null in later chunks, as the null tests below choose
        // mono by it.
        const auto offset = [start](float* p) { return p != nullptr ? p + start : nullptr; };
        float* const leftA = callA.left + start;
        float* const rightA = offset(callA.right);
        float* const leftB = callB.left + start;
        float* const rightB = offset(callB.right);
        tvq::Rotary::processPair(a.rotary, leftA, rightA, a.wetLeft.data(), rightA != nullptr ? a.wetRight.data() : nullptr,
                                 b.rotary, leftB, rightB, b.wetLeft.data(), rightB != nullptr ? b.wetRight.data() : nullptr,
                                 chunk);
        a.crossfadeChunk(leftA, rightA, start, chunk, count, callA.levelStart, callA.levelEnd);
        b.crossfadeChunk(leftB, rightB, start, chunk, count, callB.levelStart, callB.levelEnd);
    }
    a.display = static_cast<float>(a.rotary.hornAngle() / (2.0 * std::numbers::pi));
    b.display = static_cast<float>(b.rotary.hornAngle() / (2.0 * std::numbers::pi));
}

void RotorState::passDelayed(float* left, float* right, int count)
{
    for (int n = 0; n < count; ++n)
    {
        // Pushing before reading makes ago(0) the current sample, hence ago(4) here against ago(3)
        // in crossfadeChunk for the same delay. It also saves the input before the output replaces
        // it.
        latencyLeft.push(left[n]);
        left[n] = latencyLeft.ago(kLatency);
        if (right != nullptr)
        {
            latencyRight.push(right[n]);
            right[n] = latencyRight.ago(kLatency);
        }
    }
}

} // namespace pln
