/*
 * Feeds synthetic audio to a PhraseDetector through a ListeningRig and compares the onsets and
 * phrases it records with positions known from the input. All positions are frame counts from the
 * rig's start, so rig.position() read just before a burst is fed gives that burst's first frame. A
 * phrase is recorded only once it closes, so the tests end their input with enough silence, then
 * check the totals before reading entries by number. At 48000 Hz the limits that matter are 2400
 * frames between onsets, 12000 of silence to close, 3840 as the shortest phrase and 384000 as the
 * longest.
 */
#include "ListeningRig.h"

#include "support/AllocationGuard.h"

#include <gtest/gtest.h>

namespace
{

using wnd::dsp::PhraseDetector;
using wnd::test::ListeningRig;
using wnd::test::toneBurst;

TEST(PhraseDetector, TimesAndCoefficientsFollowTheRate)
{
    // A rate of zero or below must give the same times as 48000, so a bad rate cannot lead to zero
    // or negative lengths.
    for (double rate : {48000.0, 0.0, -1.0})
    {
        PhraseDetector detector;
        detector.prepare(rate);
        // At 48000 Hz, 12000 frames are 0.25 s, 384000 are 8 s, 3840 are 80 ms and 2400 are 50 ms.
        // The level falls by a factor of e in 1440 frames (30 ms), the peak in 96000 (2 s).
        EXPECT_EQ(detector.silenceTime, 12000);
        EXPECT_EQ(detector.maxLength, 384000);
        EXPECT_EQ(detector.minLength, 3840);
        EXPECT_EQ(detector.minGap, 2400);
        EXPECT_FLOAT_EQ(detector.levelRelease, static_cast<float>(std::exp(-1.0 / 1440.0)));
        EXPECT_FLOAT_EQ(detector.peakDecay, static_cast<float>(std::exp(-1.0 / 96000.0)));
    }
    PhraseDetector detector;
    detector.prepare(44100.0);
    // The times scale with the rate: 0.25 x 44100 = 11025, 0.08 x 44100 = 3528 and 0.05 x 44100 =
    // 2205.
    EXPECT_EQ(detector.silenceTime, 11025);
    EXPECT_EQ(detector.minLength, 3528);
    EXPECT_EQ(detector.minGap, 2205);
}

// Feeds a click at `at` and watches the detector until it goes idle; returns where the level
// first fell under the floor and the position at which the phrase closed.
struct ClickRun
{
    // -1 means the event was not seen, which is also what both fields hold if the click never
    // opened a phrase.
    int64_t quietFrom = -1;
    int64_t closedAt = -1;
};

// Steps through the silence one frame at a time, because both positions have to be exact. The
// ten-second bound ends the loop if the phrase never closes; closedAt then stays -1 and the
// caller's comparison fails.
ClickRun runClick(ListeningRig& rig, const std::vector<float>& click)
{
    ClickRun run;
    rig.feed(click);
    while (rig.detector.openPhraseStart.load() >= 0 && rig.position() < 10 * 48000)
    {
        // Read before feeding, so p is the position of the frame the detector is about to hear,
        // not the one after it.
        const int64_t p = rig.position();
        rig.feed(0.0f, 0.0f);
        if (run.quietFrom < 0 && rig.detector.level < PhraseDetector::kFloor)
            run.quietFrom = p;
        if (rig.detector.openPhraseStart.load() < 0)
            run.closedAt = p;
    }
    return run;
}

TEST(PhraseDetector, ClickClosesAfterAQuarterSecondOfSilence)
{
    struct Case
    {
        const char* name;
        int clickFrames;
        bool stored; // its silence began at least 80 ms after the click
    };
    // Both clicks stay under 0.1, so the phrase's relative silence threshold is the floor.
    const Case cases[] = {{"one-sample click", 1, false}, {"5 ms click", 240, true}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        ListeningRig rig;
        rig.silence(10000);
        const auto run = runClick(rig, std::vector<float>(static_cast<size_t>(c.clickFrames), c.clickFrames == 1 ? 0.9f : 0.09f));

        // The onset is counted in both cases, even when the phrase it opened turns out too short
        // to be stored.
        ASSERT_EQ(rig.detector.onsetTotal.load(), 1);
        const int64_t click = rig.detector.onset(0);
        EXPECT_GE(click, 10000);
        // The onset may fall anywhere inside the click, since the level may need a few frames to
        // rise. For the one-sample click this leaves exactly 10000.
        EXPECT_LT(click, 10000 + c.clickFrames);
        ASSERT_GT(run.quietFrom, click);
        // The quarter second counts from the frame where the level fell under the floor, not from
        // the end of the click: quiet from 14000 would mean closed at 26000.
        EXPECT_EQ(run.closedAt, run.quietFrom + 12000);
        EXPECT_EQ(run.quietFrom - click >= 3840, c.stored);
        ASSERT_EQ(rig.detector.phraseTotal.load(), c.stored ? 1 : 0);
        if (c.stored)
        {
            const auto phrase = rig.detector.phrase(0);
            EXPECT_EQ(phrase.start, click);
            // The phrase ends where its silence began, so the 12000 frames spent waiting to close
            // are not part of it.
            EXPECT_EQ(phrase.end, run.quietFrom);
            EXPECT_EQ(phrase.firstOnset, 0);
            EXPECT_EQ(phrase.onsetCount, 1);
            EXPECT_FALSE(phrase.byLength);
        }
    }
}

TEST(PhraseDetector, OnsetsCloserThanTheShortestGapCountAsOne)
{
    struct Case
    {
        int spacing;
        int onsets;
    };
    // The shortest gap is 2400 frames, so 1000 and 2000 fall inside it and 2800 and 9600 outside.
    // The second burst is three times as loud as the first, so loudness alone must not get it past
    // the gap.
    const Case cases[] = {
        {1000, 1}, {2000, 1}, {2800, 2}, {9600, 2},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.spacing);
        ListeningRig rig;
        rig.silence(10000);
        rig.feed(std::vector<float>(50, 0.3f));
        // The spacing runs from start to start, so the 50 frames of the first burst come off the
        // silence.
        rig.silence(c.spacing - 50);
        rig.feed(std::vector<float>(50, 0.9f));
        rig.silence(20000);
        ASSERT_EQ(rig.detector.onsetTotal.load(), c.onsets);
        EXPECT_EQ(rig.detector.onset(0), 10000);
        if (c.onsets == 2)
        {
            EXPECT_EQ(rig.detector.onset(1), 10000 + c.spacing);
        }
    }
}

TEST(PhraseDetector, PausesShorterThanTheSilenceTimeStayInOnePhrase)
{
    struct Case
    {
        int gapFrames;
        int phrases;
    };
    // Silence starts counting only when the level has died away after the tone, so the pause that
    // splits a phrase is somewhat longer than 12000 frames. 9600 is too short in any case, and
    // 28800 leaves ample room for the decay.
    const Case cases[] = {{4800, 1}, {9600, 1}, {28800, 2}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.gapFrames);
        ListeningRig rig;
        rig.silence(4800);
        rig.feed(toneBurst(14400, 220.0, 48000.0, 0.5f));
        rig.silence(c.gapFrames);
        const int64_t secondStart = rig.position();
        rig.feed(toneBurst(14400, 330.0, 48000.0, 0.5f));
        rig.silence(48000);

        ASSERT_EQ(rig.detector.phraseTotal.load(), c.phrases);
        const auto first = rig.detector.phrase(0);
        EXPECT_EQ(first.start, 4800);
        if (c.phrases == 1)
        {
            // The phrase outlasts the second burst, because its end waits for the level to fall
            // after the tone stops.
            EXPECT_GT(first.end, secondStart + 14400);
            EXPECT_EQ(first.onsetCount, 2);
        }
        else
        {
            EXPECT_LT(first.end, secondStart);
            EXPECT_NEAR(rig.detector.phrase(1).start, secondStart, 48); // within the 1 ms attack
        }
    }
}

TEST(PhraseDetector, LongToneIsCutAtEightSecondsAndGoesOnAsANewPhrase)
{
    ListeningRig rig;
    rig.silence(4800);
    rig.feed(toneBurst(480000, 220.0, 48000.0, 0.5f)); // 10 s
    const int64_t toneEnd = rig.position();
    rig.silence(48000);

    ASSERT_EQ(rig.detector.phraseTotal.load(), 2);
    const auto capped = rig.detector.phrase(0);
    EXPECT_EQ(capped.start, 4800);
    // The cut comes exactly 384000 frames after the start, at 388800, while the tone runs on to
    // 484800.
    EXPECT_EQ(capped.end, 4800 + 384000);
    EXPECT_TRUE(capped.byLength);
    EXPECT_GE(capped.onsetCount, 1);

    const auto rest = rig.detector.phrase(1);
    // The new phrase takes over at the very frame of the cut, so no audio is lost or counted
    // twice. The cut records an onset of its own there, which gives the second phrase a first
    // onset although nothing was struck.
    EXPECT_EQ(rest.start, capped.end);
    EXPECT_EQ(rest.firstOnset, capped.firstOnset + capped.onsetCount);
    EXPECT_EQ(rig.detector.onset(rest.firstOnset), capped.end);
    EXPECT_FALSE(rest.byLength);
    EXPECT_GT(rest.end, toneEnd);
    EXPECT_LT(rest.end, toneEnd + 9600); // the 30 ms release falls under -30 dB well within 200 ms
}

TEST(PhraseDetector, RingsWrapKeepingTheNewestInOrder)
{
    // 300 short phrases: more than the 256 the phrase ring holds.
    ListeningRig rig(48000.0, 10.0);
    std::vector<int64_t> starts;
    rig.silence(4800);
    for (int n = 0; n < 300; ++n)
    {
        starts.push_back(rig.position());
        rig.feed(toneBurst(4800, 440.0, 48000.0, 0.4f));
        // 19200 frames of silence exceed the 12000 that close a phrase, so each burst becomes a
        // phrase of its own.
        rig.silence(19200);
    }
    ASSERT_EQ(rig.detector.phraseTotal.load(), 300);
    // With 256 slots the phrases still held are 44 to 299. Number 43 shares its slot with 299,
    // since 43 + 256 = 299.
    for (int64_t k = 300 - PhraseDetector::kPhraseRing; k < 300; ++k)
    {
        const auto phrase = rig.detector.phrase(k);
        ASSERT_NEAR(phrase.start, starts[static_cast<size_t>(k)], 48) << k;
        ASSERT_LT(phrase.end, k + 1 < 300 ? starts[static_cast<size_t>(k + 1)] : rig.position());
        // The onset a kept phrase refers to must still be readable too, so the onset ring may not
        // wrap sooner than the phrases need.
        ASSERT_EQ(rig.detector.onset(phrase.firstOnset), phrase.start);
    }
    // The oldest slots were taken over by the newest phrases.
    EXPECT_EQ(rig.detector.phrase(300 - PhraseDetector::kPhraseRing - 1).start, rig.detector.phrase(299).start);
}

TEST(PhraseDetector, DroppedPhraseIsNeverStored)
{
    ListeningRig rig;
    rig.silence(4800);
    rig.feed(toneBurst(9600, 220.0, 48000.0, 0.5f));
    // Makes sure a phrase really is open, otherwise dropping it would prove nothing.
    ASSERT_EQ(rig.detector.openPhraseStart.load(), 4800);
    rig.detector.dropOpenPhrase();
    EXPECT_EQ(rig.detector.openPhraseStart.load(), -1);
    // A second of silence is more than enough to close a phrase, and the 9600-frame tone is long
    // enough to be stored, so a phrase that survived the drop would show up in the total.
    rig.silence(48000);
    EXPECT_EQ(rig.detector.phraseTotal.load(), 0);
}

TEST(PhraseDetector, SteppingNeverAllocates)
{
    ListeningRig rig;
    // Built before the guard starts, so the tone's own buffer is not counted.
    const auto tone = toneBurst(48000, 220.0, 48000.0, 0.5f);
    cskl::test::AllocationGuard guard;
    for (int n = 0; n < 4; ++n)
    {
        rig.feed(tone);
        // Half a second of silence closes the phrase each time, so the rounds cover opening,
        // closing and storing.
        rig.silence(24000);
    }
    EXPECT_EQ(rig.detector.phraseTotal.load(), 4);
    EXPECT_EQ(guard.allocations(), 0u);
}

} // namespace
