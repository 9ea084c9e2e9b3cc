// How long an answer waits after its phrase, over a table of tempi, note lengths and metres: never
// less than a quarter of a second, and with a tempo snapped one lead (3 ms) before a line of a
// grid no coarser than a beat.
#include "ProcessorRig.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using wnd::test::noisePhrase;
using wnd::test::ProcessorRig;
using wnd::test::setPlain;

constexpr double kRate = 48000.0;
constexpr int64_t kLead = 144;  // 3 ms
constexpr int64_t kFloor = 12000; // a quarter of a second
constexpr int64_t kClosing = 12000; // the silence that closes a phrase

struct Case
{
    const char* name;
    double bpm; // 0: no tempo
    int numerator, denominator;
    int note;           // index into "1/16", "1/8", "1/4", "1/2", "1 bar", "2 bars"
    float patience;     // seconds, used without a tempo
};

double noteBeats (int note, double beatsPerBar)
{
    const double lengths[] = { 0.25, 0.5, 1.0, 2.0, beatsPerBar, 2.0 * beatsPerBar };
    return lengths[note];
}

// When the answer is due, from the phrase's end, by the rules of the waiting time.
int64_t dueTime (const Case& c, int64_t phraseEnd, double startPpq)
{
    if (c.bpm <= 0.0)
        return phraseEnd + std::max (kFloor, (int64_t) std::llround (c.patience * kRate));

    const double beat = 60.0 * kRate / c.bpm;
    const double beatsPerBar = c.numerator * 4.0 / c.denominator;
    const double note = noteBeats (c.note, beatsPerBar);
    const int64_t waiting = std::max (kFloor, (int64_t) std::llround (beat * note));
    const double grid = std::min (note, 1.0);
    const double unsnapped = (double) (phraseEnd + waiting);
    const double line = grid * std::ceil (((unsnapped + (double) kLead) / beat + startPpq) / grid - 1e-9);
    return std::llround ((line - startPpq) * beat) - kLead;
}
} // namespace

TEST (WendraxaWaitingTime, NeverUnderAQuarterSecondAndOnTheGridWithATempo)
{
    const Case cases[] = {
        { "no tempo, shortest patience", 0.0, 4, 4, 2, 0.25f },
        { "no tempo, just above the floor", 0.0, 4, 4, 2, 0.26f },
        { "240 bpm sixteenth: floor, sixteenth grid", 240.0, 4, 4, 0, 0.5f },
        { "200 bpm eighth: floor, eighth grid", 200.0, 4, 4, 1, 0.5f },
        { "90 bpm sixteenth: floor", 90.0, 4, 4, 0, 0.5f },
        { "120 bpm eighth: exactly the floor", 120.0, 4, 4, 1, 0.5f },
        { "150 bpm half: two beats, beat grid", 150.0, 4, 4, 3, 0.5f },
        { "180 bpm bar of 3/4", 180.0, 3, 4, 4, 0.5f },
        { "240 bpm two bars of 7/8", 240.0, 7, 8, 5, 0.5f },
    };

    for (const auto& c : cases)
    {
        for (const double startPpq : { 0.0, 0.37 })
        {
            SCOPED_TRACE (std::string (c.name) + ", song from " + std::to_string (startPpq));
            ProcessorRig rig;
            wnd::test::plainAnswers (*rig.processor);
            setPlain (*rig.processor, "patience", c.patience);
            setPlain (*rig.processor, "patienceNote", (float) c.note);
            if (c.bpm > 0.0)
            {
                setPlain (*rig.processor, "sync", 1.0f);
                rig.playHead.state = { true, c.bpm, c.numerator, c.denominator, startPpq, true };
            }

            const int total = (int) (3.2 * kRate);
            const auto input = noisePhrase (total, 7000, 20000, 0.3f);
            rig.play (input);

            ASSERT_GE (rig.processor->detector.phraseTotal.load(), 1);
            const auto phrase = rig.processor->detector.phrase (0);
            // The phrase is known (and its answer scheduled) in the sample a quarter second after its
            // end; an answer due by then starts in the sample after.
            const int64_t at = std::max (dueTime (c, phrase.end, startPpq), phrase.end + kClosing + 1);

            wnd::dsp::Plan plan;
            ASSERT_TRUE (rig.processor->transcript.read (1, plan));
            ASSERT_EQ (plan.count, 1);
            const auto& segment = plan.segments[0];
            ASSERT_LT (at + (segment.end - segment.start), (int64_t) rig.left.size());

            for (int64_t i = 0; i < at; ++i)
                ASSERT_EQ (rig.left[(size_t) i], 0.0f) << "sound before the answer at " << i;
            for (int64_t k = 144; k < segment.end - segment.start - 2000; ++k)
                ASSERT_NEAR (rig.left[(size_t) (at + k)], input[(size_t) (segment.start + k)], 1e-5f) << "offset " << k;
        }
    }
}
