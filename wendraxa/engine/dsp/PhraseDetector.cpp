/*
 * Turns each input pair into onsets and phrases. step updates the envelopes, decides whether an
 * onset begins, records it and opens a phrase if none is open; later it stores and closes that
 * phrase on silence or at the longest length. openStart is the state that tells the two halves
 * apart, -1 meaning no open phrase. Ring entries are written before the total that announces them,
 * so a reader that acquires the total finds them filled.
 */
#include "PhraseDetector.h"

#include <algorithm>
#include <cmath>

namespace wnd::dsp
{

namespace
{
float coefficient(double seconds, double rate) noexcept
{
    // Clamping to one sample keeps the result at or above exp(-1) even at tiny rates. For 1 ms at
    // 48 kHz it is exp(-1/48), about 0.979.
    return static_cast<float>(std::exp(-1.0 / std::max(seconds * rate, 1.0)));
}

int64_t samplesOf(double seconds, double rate) noexcept
{
    return static_cast<int64_t>(std::llround(seconds * rate));
}
} // namespace

PhraseDetector::PhraseDetector()
    : onsets(std::make_unique<std::atomic<int64_t>[]>(kOnsetRing)),
      phrases(std::make_unique<PhraseSlot[]>(kPhraseRing))
{
    for (int i = 0; i < kOnsetRing; ++i)
        onsets[i].store(0, std::memory_order_relaxed);
    prepare(48000.0);
}

void PhraseDetector::prepare(double rate) noexcept
{
    sampleRate = rate > 0.0 ? rate : 48000.0;
    levelAttack = coefficient(0.001, sampleRate);
    levelRelease = coefficient(0.03, sampleRate);
    edgeAttack = coefficient(0.001, sampleRate);
    edgeRelease = coefficient(0.02, sampleRate);
    slowCoefficient = coefficient(0.15, sampleRate);
    peakDecay = coefficient(2.0, sampleRate);
    silenceTime = samplesOf(0.25, sampleRate);
    maxLength = samplesOf(8.0, sampleRate);
    minLength = samplesOf(0.08, sampleRate);
    minGap = samplesOf(0.05, sampleRate);
    restart();
}

void PhraseDetector::restart() noexcept
{
    level = levelSlow = edge = edgeSlow = 0.0f;
    previousL = previousR = 0.0f;
    phrasePeak = recentPeak = 0.0f;
    // Far enough in the past that the first onset passes the minGap test.
    lastOnset = kNoOnset;
    wasAbove = false;
    armed = true;
    silenceStart = -1;
    openStart = -1;
    openPhraseStart.store(-1, std::memory_order_relaxed);
}

// Nothing is stored, but onsets already recorded stay in the ring and the total. With recentPeak
// cleared, the next sound is measured against kFloor alone.
void PhraseDetector::dropOpenPhrase() noexcept
{
    silenceStart = -1;
    openStart = -1;
    openPhraseStart.store(-1, std::memory_order_relaxed);
    phrasePeak = 0.0f;
    recentPeak = 0.0f;
}

int64_t PhraseDetector::onset(int64_t index) const noexcept
{
    if (index < 0)
        return -1;
    return onsets[static_cast<size_t>(index % kOnsetRing)].load(std::memory_order_relaxed);
}

PhraseDetector::Phrase PhraseDetector::phrase(int64_t k) const noexcept
{
    // The double modulo maps a negative k into the ring too: -1 reads slot 255.
    const auto& slot = phrases[static_cast<size_t>(((k % kPhraseRing) + kPhraseRing) % kPhraseRing)];
    Phrase result;
    result.start = slot.start.load(std::memory_order_relaxed);
    result.end = slot.end.load(std::memory_order_relaxed);
    result.firstOnset = slot.firstOnset.load(std::memory_order_relaxed);
    result.onsetCount = slot.onsetCount.load(std::memory_order_relaxed);
    result.byLength = slot.byLength.load(std::memory_order_relaxed);
    return result;
}

int64_t PhraseDetector::onsetsBefore(int64_t t) const noexcept
{
    int64_t count = onsetTotal.load(std::memory_order_relaxed);
    while (count > openFirstOnset && onset(count - 1) >= t)
        --count;
    return count;
}

void PhraseDetector::recordOnset(int64_t p) noexcept
{
    const int64_t index = onsetTotal.load(std::memory_order_relaxed);
    onsets[static_cast<size_t>(index % kOnsetRing)].store(p, std::memory_order_relaxed);
    onsetTotal.store(index + 1, std::memory_order_release);
    lastOnset = p;
}

// Call it right after recordOnset(p): the newest onset index becomes the phrase's first onset.
void PhraseDetector::openPhrase(int64_t p) noexcept
{
    openStart = p;
    openFirstOnset = onsetTotal.load(std::memory_order_relaxed) - 1;
    phrasePeak = level;
    silenceStart = -1;
    openPhraseFirstOnset.store(openFirstOnset, std::memory_order_relaxed);
    openPhraseStart.store(p, std::memory_order_release);
}

void PhraseDetector::storePhrase(int64_t end, bool byLength) noexcept
{
    const int64_t number = phraseTotal.load(std::memory_order_relaxed);
    auto& slot = phrases[static_cast<size_t>(number % kPhraseRing)];
    slot.start.store(openStart, std::memory_order_relaxed);
    slot.end.store(end, std::memory_order_relaxed);
    slot.firstOnset.store(openFirstOnset, std::memory_order_relaxed);
    // Onsets that fell after the silence began are not counted. storePhrase reads openStart, so it
    // must run before closeOpenPhrase clears it.
    slot.onsetCount.store(std::max<int64_t>(1, onsetsBefore(end) - openFirstOnset), std::memory_order_relaxed);
    slot.byLength.store(byLength, std::memory_order_relaxed);
    phraseTotal.store(number + 1, std::memory_order_release);
}

void PhraseDetector::closeOpenPhrase() noexcept
{
    // The peak outlives the phrase and fades with a 2 s time constant. After a phrase peaking at
    // 0.5, a new sound must first exceed about 0.0158; once the peak has faded to 0.1, kFloor
    // takes over.
    recentPeak = std::max(recentPeak, phrasePeak);
    silenceStart = -1;
    openStart = -1;
    openPhraseStart.store(-1, std::memory_order_relaxed);
    phrasePeak = 0.0f;
}

void PhraseDetector::step(float left, float right, int64_t p) noexcept
{
    const float x = std::max(std::fabs(left), std::fabs(right));
    const float d = std::max(std::fabs(left - previousL), std::fabs(right - previousR));
    previousL = left;
    previousR = right;

    level = x + (x > level ? levelAttack : levelRelease) * (level - x);
    edge = d + (d > edge ? edgeAttack : edgeRelease) * (edge - d);
    levelSlow = level + slowCoefficient * (levelSlow - level);
    edgeSlow = edge + slowCoefficient * (edgeSlow - edge);

    recentPeak *= peakDecay;
    const bool above = level > kFloor;

    const bool open = openStart >= 0;
    // Between phrases, a sound must rise clearly above what was just played to count.
    const bool quietBetween = !open && level <= std::max(recentPeak * kRelativeSilence, kFloor);
    const bool gapPasses = !quietBetween && p - lastOnset >= minGap;

    // A cue is a jump of about 3 dB over the slow level, or a threefold edge. Re-arming needs both
    // envelopes back near their slow followers, so one attack is not counted again while it is
    // still rising.
    const bool cue = (edge > 0.0005f && edge > 3.0f * edgeSlow) || level > 1.41f * levelSlow;
    if (!armed && level < 1.12f * levelSlow && edge < 1.5f * edgeSlow)
        armed = true;

    const bool trigger = armed && above && cue;
    const bool rising = above && !wasAbove;
    wasAbove = above;

    if (gapPasses && (trigger || (!open && rising)))
    {
        armed = false;
        recordOnset(p);
        if (!open)
            openPhrase(p);
    }

    // Tests openStart rather than open, because a phrase may have opened a moment ago in this same
    // step.
    if (openStart < 0)
        return;

    phrasePeak = std::max(phrasePeak, level);
    const float threshold = std::max(phrasePeak * kRelativeSilence, kFloor);
    const bool quiet = level < threshold;

    if (quiet)
    {
        if (silenceStart == -1)
            silenceStart = p;
        // The quiet must last 250 ms, 12000 samples at 48 kHz, yet the phrase ends where it began.
        // Phrases under 80 ms are closed without being stored.
        if (p - silenceStart >= silenceTime)
        {
            if (silenceStart - openStart >= minLength)
                storePhrase(silenceStart, false);
            closeOpenPhrase();
            return;
        }
    }
    else
    {
        silenceStart = -1;
    }

    // A cut phrase ends at p, which becomes the first frame of the next one. This onset skips the
    // minGap test, since openPhrase needs an onset at p.
    if (p - openStart >= maxLength)
    {
        storePhrase(p, true);
        closeOpenPhrase();
        // Continuous playing becomes a chain of phrases of the longest length.
        if (!quiet)
        {
            recordOnset(p);
            openPhrase(p);
        }
    }
}

} // namespace wnd::dsp
