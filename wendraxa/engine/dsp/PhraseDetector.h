#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

namespace wnd::dsp
{

// Finds onsets in the input with two pairs of envelopes (level and edge, each with a slow
// follower) and groups them into phrases: a phrase opens at the first onset after silence and
// closes after a quarter second of relative silence, or is cut when it reaches 8 seconds.
//
// Only the audio thread calls the mutating functions. The rings and the published totals are
// atomics, so the editor may read them at any time as a momentary picture.
class PhraseDetector
{
public:
    struct Phrase
    {
        int64_t start = 0;      // position of the first onset
        int64_t end = 0;        // position after the phrase
        int64_t firstOnset = 0; // onset index of the first onset
        int64_t onsetCount = 0; // at least 1
        bool byLength = false;  // cut at the longest length rather than closed by silence
    };

    static constexpr int kOnsetRing = 4096;
    static constexpr int kPhraseRing = 256;
    static constexpr float kFloor = 0.00316f;         // about -50 dBFS
    static constexpr float kRelativeSilence = 0.0316f; // about -30 dB below a peak

    // Allocates both rings once; they are never resized.
    PhraseDetector();

    // Sets the rate (48 kHz when not positive), the coefficients and times, and clears the
    // listening state. The rings and totals keep counting.
    void prepare(double rate) noexcept;

    // Clears the listening state as prepare does, at the current rate (a fresh start).
    void restart() noexcept;

    // One input pair at memory position p, right after it was written into the memory.
    void step(float left, float right, int64_t p) noexcept;

    // Forgets the open phrase (forget, the start of a freeze).
    void dropOpenPhrase() noexcept;

    // Onset position by index; indices below 0 read as -1 (before anything).
    int64_t onset(int64_t index) const noexcept;

    // Completed phrase number k (ring slot k mod 256).
    Phrase phrase(int64_t k) const noexcept;

    // Counts the onsets from the open phrase's first onset that lie before t, plus that first
    // onset's index (so the result minus openFirstOnset is the number before t).
    int64_t onsetsBefore(int64_t t) const noexcept;

    double sampleRate = 48000.0;

    float levelAttack = 0.0f, levelRelease = 0.0f;
    float edgeAttack = 0.0f, edgeRelease = 0.0f;
    float slowCoefficient = 0.0f, peakDecay = 0.0f;

    int64_t silenceTime = 0, maxLength = 0, minLength = 0, minGap = 0;

    float level = 0.0f, levelSlow = 0.0f, edge = 0.0f, edgeSlow = 0.0f;
    float previousL = 0.0f, previousR = 0.0f;
    float phrasePeak = 0.0f;
    float recentPeak = 0.0f;
    int64_t lastOnset = kNoOnset;
    int64_t silenceStart = -1;
    int64_t openStart = -1;
    int64_t openFirstOnset = 0;
    bool wasAbove = false;
    bool armed = true;

    std::atomic<int64_t> onsetTotal{0};
    std::atomic<int64_t> phraseTotal{0};
    std::atomic<int64_t> openPhraseStart{-1};
    std::atomic<int64_t> openPhraseFirstOnset{0};

private:
    static constexpr int64_t kNoOnset = -1000000000;

    // A phrase record in the ring, field by field, so a reader never races a writer.
    struct PhraseSlot
    {
        std::atomic<int64_t> start{0}, end{0}, firstOnset{0}, onsetCount{0};
        std::atomic<bool> byLength{false};
    };

    void recordOnset(int64_t p) noexcept;
    void openPhrase(int64_t p) noexcept;
    void storePhrase(int64_t end, bool byLength) noexcept;
    void closeOpenPhrase() noexcept;

    std::unique_ptr<std::atomic<int64_t>[]> onsets;
    std::unique_ptr<PhraseSlot[]> phrases;
};

} // namespace wnd::dsp
