/*
 * Checks the answers makePlan builds from a heard phrase: where it cuts snippets, what the five
 * rows do to them and how neighbours that play straight on are merged into segments. The input is
 * plucked phrases played once through a real detector and then shared by the tests. Since a plan
 * depends on a seed, most tests sweep hundreds of seeds and assert what must hold for each one,
 * then confirm that the effect under test did occur. Plans are compared whole with samePlan, or
 * snippet by snippet with piecesOf when the speed should not count.
 */
#include "ListeningRig.h"

#include "wendraxa/engine/dsp/Planner.h"

#include "support/AllocationGuard.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <set>
#include <vector>

namespace
{

using wnd::dsp::makePlan;
using wnd::dsp::Plan;
using wnd::dsp::PhraseDetector;
using wnd::dsp::Segment;
using wnd::dsp::Settings;
using wnd::test::ListeningRig;

constexpr double kRate = 48000.0;
// Cuts lie this far ahead of their onsets, so the start of a pluck's attack is not cut off.
constexpr int64_t kPre = 144;  // 3 ms
// Longer than the detector's 50 ms minimum between onsets and shorter than its 250 ms of silence,
// so each pluck counts as an onset and all of them stay in one phrase.
constexpr int64_t kSpacing = 4800;

// A detector that heard one phrase of `notes` plucks, 100 ms apart.
struct HeardPhrase
{
    explicit HeardPhrase(int notes)
    {
        rig.silence(4800);
        wnd::test::playPlucks(rig, notes, static_cast<int>(kSpacing));
        // The phrase is stored only after it closes, so this silence must come before phrase(0) is
        // read.
        rig.silence(24000);
        // EXPECT is used since ASSERT returns from the function in a way a constructor does not
        // allow. A wrong phrase is therefore reported, but construction goes on.
        EXPECT_EQ(rig.detector.phraseTotal.load(), 1);
        phrase = rig.detector.phrase(0);
        EXPECT_EQ(phrase.onsetCount, notes);
    }

    Plan plan(const Settings& settings, uint64_t seed) const
    {
        // The 0 is the lowest position whose audio may still be used, so here the whole phrase is
        // available.
        return makePlan(rig.detector, phrase, 0, kRate, settings, seed);
    }

    // Kept beside the phrase because the phrase only numbers its onsets; their positions are read
    // from the detector.
    ListeningRig rig;
    PhraseDetector::Phrase phrase;
};

// Plays each phrase length once and hands the same object to every test that asks for it. It is
// const for that reason: a test that needs a different phrase changes a copy.
const HeardPhrase& phraseOf(int notes)
{
    // Indexed directly by the number of notes, so 20 is the largest that fits.
    static std::unique_ptr<HeardPhrase> heard[21];
    if (!heard[notes])
        heard[notes] = std::make_unique<HeardPhrase>(notes);
    return *heard[notes];
}

// Makes each row that is switched on play at any seed: a row plays when 2 x cheek x weight exceeds
// a roll below 1, and here that product is 1. The options within the rows keep their defaults.
Settings allRowsCertain()
{
    Settings s;
    s.cheek = 1.0f;
    s.shuffleWeight = s.reverseWeight = s.pitchWeight = s.stretchWeight = s.shapeWeight = 0.5f; // 2c x w = 1: always plays
    return s;
}

Settings onlyRow(int row)
{
    Settings s = allRowsCertain();
    // The order sets the row numbers used by the tests: 0 shuffle, 1 reverse, 2 pitch, 3 stretch,
    // 4 shape. The pointers lead into s, so writing through them changes the settings returned.
    bool* on[] = {&s.shuffleOn, &s.reverseOn, &s.pitchOn, &s.stretchOn, &s.shapeOn};
    for (int r = 0; r < 5; ++r)
        *on[r] = r == row;
    return s;
}

// Compares the stored bits, because == would take 0.0 and -0.0 for equal and a NaN for different
// from itself.
bool bitEqual(float a, float b)
{
    return std::memcmp(&a, &b, sizeof(float)) == 0;
}

// Looks only at the first count segments, so whatever the unused slots hold does not matter. A
// field added to Plan or Segment has to be listed here as well, or differences in it go unnoticed.
bool samePlan(const Plan& a, const Plan& b)
{
    if (a.count != b.count || a.snippets != b.snippets || a.shuffled != b.shuffled || a.phraseReversed != b.phraseReversed
        || a.dropped != b.dropped || a.repeated != b.repeated || a.answer != b.answer)
        return false;
    for (int i = 0; i < a.count; ++i)
    {
        const Segment& x = a.segments[static_cast<size_t>(i)];
        const Segment& y = b.segments[static_cast<size_t>(i)];
        if (x.start != y.start || x.end != y.end || x.reversed != y.reversed || x.displaced != y.displaced || x.source != y.source
            || x.pieces != y.pieces || !bitEqual(x.semitones, y.semitones) || !bitEqual(x.rate, y.rate) || x.filter != y.filter
            || !bitEqual(x.cutoff, y.cutoff) || x.swell != y.swell || x.repeat != y.repeat)
            return false;
    }
    return true;
}

// The snippets in playing order with everything but their speed, undoing the final merge.
struct Piece
{
    int source;
    bool reversed;
    float semitones;
    int filter;
    float cutoff;
    bool swell;
    bool repeat;
    // Compares every member, so a new one is included without further work. Unlike bitEqual it
    // compares floats by value.
    bool operator==(const Piece&) const = default;
};

std::vector<Piece> piecesOf(const Plan& plan)
{
    std::vector<Piece> pieces;
    for (int i = 0; i < plan.count; ++i)
    {
        const Segment& s = plan.segments[static_cast<size_t>(i)];
        // A merged segment names the snippet it plays first; the others follow upwards, or
        // downwards when reversed. Source 5 with three pieces gives 5, 6, 7 forwards and 5, 4, 3
        // reversed. Only the first piece takes over the repeat flag.
        for (int k = 0; k < s.pieces; ++k)
            pieces.push_back({s.source + (s.reversed ? -k : k), s.reversed, s.semitones, s.filter, s.cutoff, s.swell, s.repeat && k == 0});
    }
    return pieces;
}

TEST(AnswerPlan, CheekZeroAnswersWithThePhraseItself)
{
    // One note has no inner cut, five are cut at each onset and twenty exceed the limit of 16
    // snippets.
    for (int notes : {1, 5, 20})
    {
        SCOPED_TRACE(notes);
        const auto& heard = phraseOf(notes);
        Settings settings; // every row on, cheek 0
        for (uint64_t seed : {1ULL, 2ULL, 999ULL, 123456789ULL})
        {
            const Plan plan = heard.plan(settings, seed);
            // With cheek 0 a row's odds are 2 x 0 x weight = 0, so none plays, and the untouched
            // snippets all join into one segment.
            ASSERT_EQ(plan.count, 1);
            const Segment& s = plan.segments[0];
            EXPECT_EQ(s.start, heard.phrase.start - kPre);
            EXPECT_EQ(s.end, heard.phrase.end);
            EXPECT_EQ(s.pieces, plan.snippets);
            EXPECT_EQ(plan.snippets, std::min(notes, 16));
            EXPECT_FALSE(s.reversed);
            EXPECT_EQ(s.semitones, 0.0f);
            EXPECT_EQ(s.rate, 1.0f);
            EXPECT_EQ(s.filter, 0);
            EXPECT_FALSE(s.swell);
            EXPECT_FALSE(plan.shuffled || plan.phraseReversed);
        }
    }
}

TEST(AnswerPlan, TwentyOnsetsAreCutAtTheOnsetsNearestEveryOneAndAQuarter)
{
    const auto& heard = phraseOf(20);
    const auto& detector = heard.rig.detector;

    std::set<int64_t> expected{heard.phrase.start - kPre, heard.phrase.end};
    // Twenty onsets over sixteen snippets make 1.25 onsets each. llround takes halves away from
    // zero: m = 1 gives onset 1, m = 2 gives 2.5 and so onset 3, m = 15 gives 18.75 and so onset
    // 19.
    for (int m = 1; m <= 15; ++m)
        expected.insert(detector.onset(heard.phrase.firstOnset + std::llround(1.25 * m)) - kPre);
    // Fifteen inner cuts and the two ends; a smaller set would mean that two cuts had fallen on
    // the same onset.
    ASSERT_EQ(expected.size(), 17u);

    // Pitching snippets by chance splits the answer at cut points; over many seeds every cut shows.
    Settings settings = onlyRow(2);
    std::set<int64_t> seen;
    for (uint64_t seed = 1; seed <= 300; ++seed)
    {
        const Plan plan = heard.plan(settings, seed);
        ASSERT_EQ(plan.snippets, 16);
        for (int i = 0; i < plan.count; ++i)
        {
            seen.insert(plan.segments[static_cast<size_t>(i)].start);
            seen.insert(plan.segments[static_cast<size_t>(i)].end);
        }
    }
    // Equality works both ways: every expected cut turned up, and no segment began or ended
    // anywhere else.
    EXPECT_EQ(seen, expected);
}

TEST(AnswerPlan, ManyOnsetsNeverGiveMoreThanSixteenSegments)
{
    Settings settings = allRowsCertain();
    settings.shuffleDouble = true;
    settings.shuffleDrop = true;
    settings.stretchFree = true;
    settings.pitchThird = true;
    int longest = 0;
    for (uint64_t seed = 1; seed <= 500; ++seed)
    {
        // Alternates between a phrase that must be thinned to 16 snippets and one that has exactly
        // 16. Either way, repeats can ask for more segments than fit.
        const auto& heard = phraseOf(seed % 2 == 0 ? 20 : 16);
        const Plan plan = heard.plan(settings, seed);
        ASSERT_GE(plan.count, 1);
        ASSERT_LE(plan.count, 16);
        ASSERT_LE(plan.snippets, 16);
        longest = std::max(longest, plan.count);
        for (int i = 0; i < plan.count; ++i)
        {
            const Segment& s = plan.segments[static_cast<size_t>(i)];
            // Whatever the rows do, a segment reads only audio from the phrase and its pre-roll.
            ASSERT_GE(s.start, heard.phrase.start - kPre);
            ASSERT_LE(s.end, heard.phrase.end);
            ASSERT_GE(s.end - s.start, 960); // 20 ms
        }
    }
    EXPECT_EQ(longest, 16); // doubling does fill the plan
}

TEST(AnswerPlan, SameSeedGivesTheSamePlanBitForBit)
{
    const auto& heard = phraseOf(12);
    Settings settings = allRowsCertain();
    settings.cheek = 0.7f;
    settings.shuffleDouble = true;
    settings.stretchFree = true;
    int differing = 0;
    for (uint64_t seed = 1; seed <= 100; ++seed)
    {
        const Plan first = heard.plan(settings, seed);
        ASSERT_TRUE(samePlan(first, heard.plan(settings, seed))) << seed;
        // The other seeds run from 1001 to 1100 and so never meet the first hundred. A few chance
        // matches are tolerated by the limit of 90.
        differing += samePlan(first, heard.plan(settings, seed + 1000)) ? 0 : 1;
    }
    EXPECT_GT(differing, 90); // and the seed does matter
}

// A row that plays more or less often must not disturb the dice of the others. If the rows drew
// from one common sequence, an extra draw by the stretch row would shift all that came after it
// and these comparisons would fail.
TEST(AnswerPlan, OneRowsWeightNeverChangesWhatTheOtherRowsDo)
{
    const auto& heard = phraseOf(9);
    Settings low;
    low.cheek = 0.7f;
    low.shuffleDrop = low.shuffleDouble = true;
    low.stretchFree = true;
    // At cheek 0.7 the stretch row plays with odds 2 x 0.7 x 0.1 = 0.14 here, and with 1.26, so
    // always, at the weight of 0.9 below.
    low.stretchWeight = 0.1f;
    Settings high = low;
    high.stretchWeight = 0.9f;

    int rateChanged = 0;
    for (uint64_t seed = 1; seed <= 400; ++seed)
    {
        const Plan a = heard.plan(low, seed);
        const Plan b = heard.plan(high, seed);
        ASSERT_EQ(a.snippets, b.snippets);
        ASSERT_EQ(a.shuffled, b.shuffled) << seed;
        ASSERT_EQ(a.phraseReversed, b.phraseReversed) << seed;
        ASSERT_EQ(a.dropped, b.dropped) << seed;
        ASSERT_EQ(a.repeated, b.repeated) << seed;
        // The speed can split segments differently in the two plans, so they are compared as
        // single snippets, which leaves both speed and merging out.
        ASSERT_EQ(piecesOf(a), piecesOf(b)) << seed;
        rateChanged += samePlan(a, b) ? 0 : 1;
    }
    // The low weight leaves the row silent for about 86 % of the seeds while the high one always
    // plays, so some 344 of the 400 plans should differ.
    EXPECT_GT(rateChanged, 100); // the stretch row itself did play differently
}

TEST(AnswerPlan, KeepFirstWithTwoSnippetsNeverReorders)
{
    Settings settings = onlyRow(0);
    // With the first of two snippets fixed, only one is left to move, and a swap needs two.
    settings.shuffleKeepFirst = true;
    for (uint64_t seed = 1; seed <= 200; ++seed)
    {
        const Plan plan = phraseOf(2).plan(settings, seed);
        EXPECT_FALSE(plan.shuffled);
        EXPECT_EQ(plan.count, 1); // the two snippets play on in order and join again
        EXPECT_EQ(plan.segments[0].pieces, 2);
    }
}

TEST(AnswerPlan, DroppingNeverEmptiesTheAnswer)
{
    Settings settings = onlyRow(0);
    // With reordering off, dropping is all the row may do, so shuffled must stay false even when
    // snippets are missing.
    settings.shuffleOrder = false;
    settings.shuffleDrop = true;
    bool droppedSome = false;
    for (int notes : {1, 4})
        for (uint64_t seed = 1; seed <= 300; ++seed)
        {
            const Plan plan = phraseOf(notes).plan(settings, seed);
            ASSERT_GE(plan.count, 1);
            int kept = 0;
            for (int i = 0; i < plan.count; ++i)
                kept += plan.segments[static_cast<size_t>(i)].pieces;
            ASSERT_GE(kept, 1);
            // Each snippet is either played or has its bit set in dropped. With four snippets and
            // bits 0 and 2 set, two are kept and 2 + 2 = 4.
            ASSERT_EQ(kept + __builtin_popcount(plan.dropped), plan.snippets);
            EXPECT_FALSE(plan.shuffled);
            droppedSome = droppedSome || plan.dropped != 0;
            if (notes == 1)
            {
                // The only snippet there is may not be dropped, even though the row always flags
                // at least one.
                EXPECT_EQ(plan.dropped, 0u);
            }
        }
    EXPECT_TRUE(droppedSome);
}

TEST(AnswerPlan, ReversingThePhraseOnlyPlaysEverythingBackwards)
{
    Settings settings = onlyRow(1);
    // Leaves turning the whole phrase as the row's only choice, so it happens at every seed.
    settings.reverseSnippets = false;
    const auto& heard = phraseOf(6);
    for (uint64_t seed = 1; seed <= 100; ++seed)
    {
        const Plan plan = heard.plan(settings, seed);
        EXPECT_TRUE(plan.phraseReversed);
        // The reversed snippets run on backwards from each other, so they join into one.
        ASSERT_EQ(plan.count, 1);
        EXPECT_TRUE(plan.segments[0].reversed);
        // The last of the six snippets, numbered from 0, is heard first. start and end still run
        // forwards through the recording; only the reversed flag tells the direction.
        EXPECT_EQ(plan.segments[0].source, 5);
        EXPECT_EQ(plan.segments[0].start, heard.phrase.start - kPre);
        EXPECT_EQ(plan.segments[0].end, heard.phrase.end);
    }

    // With other rows splitting it, the order is visibly reversed.
    settings.pitchOn = true;
    const Plan plan = heard.plan(settings, 7);
    for (int i = 1; i < plan.count; ++i)
    {
        EXPECT_TRUE(plan.segments[static_cast<size_t>(i)].reversed);
        // Playing backwards, each segment ends in the recording where the one heard before it
        // starts, so there is no gap or overlap between them.
        EXPECT_EQ(plan.segments[static_cast<size_t>(i)].end, plan.segments[static_cast<size_t>(i - 1)].start);
    }
}

TEST(AnswerPlan, RowOptionsLimitWhatARowMayDo)
{
    const auto& heard = phraseOf(8);
    struct Case
    {
        const char* name;
        int row;
        // Applied after onlyRow, so it narrows the options of the one row that is on.
        void (*options)(Settings&);
        // Must also accept an untouched segment, since a row may leave some snippets as they were.
        bool (*allowed)(const Segment&);
    };
    // The lambdas capture nothing, which lets them convert to plain function pointers. The free
    // speed's limits enclose 2^-0.6 = 0.6598 and 2^0.6 = 1.5157, the ends of its range; a snippet
    // the row leaves alone stays at exactly 1.
    const Case cases[] = {
        {"no pitch intervals shift nothing", 2,
         [](Settings& s) { s.pitchFifth = s.pitchOctaveUp = s.pitchOctaveDown = false; },
         [](const Segment& g) { return g.semitones == 0.0f; }},
        {"minor third and fifth only", 2,
         [](Settings& s) { s.pitchThird = s.pitchMinor = true; s.pitchOctaveUp = s.pitchOctaveDown = false; },
         [](const Segment& g) { return g.semitones == 0.0f || g.semitones == 3.0f || g.semitones == 7.0f; }},
        {"half and double speed", 3, [](Settings&) {},
         [](const Segment& g) { return g.rate == 1.0f || g.rate == 0.5f || g.rate == 2.0f; }},
        {"a free speed is never near 1", 3, [](Settings& s) { s.stretchHalf = s.stretchDouble = false; s.stretchFree = true; },
         [](const Segment& g) { return g.rate == 1.0f || (g.rate >= 0.659f && g.rate <= 1.516f && std::fabs(g.rate - 1.0f) > 0.08f); }},
        {"a host tempo leaves no free speed", 3,
         [](Settings& s) { s.stretchHalf = s.stretchDouble = false; s.stretchFree = s.tempoSync = true; },
         [](const Segment& g) { return g.rate == 1.0f; }},
        {"filters in their ranges", 4, [](Settings& s) { s.shapeSwell = false; },
         [](const Segment& g)
         {
             // Filter 0 is none, 1 the low-pass and 2 the high-pass, each with its own cutoff
             // range. The cutoff is checked only where there is a filter.
             return !g.swell && (g.filter == 0 || (g.filter == 1 && g.cutoff >= 300.0f && g.cutoff <= 1500.0f)
                                 || (g.filter == 2 && g.cutoff >= 1200.0f && g.cutoff <= 4000.0f));
         }},
        {"swells only", 4, [](Settings& s) { s.shapeFilter = false; }, [](const Segment& g) { return g.filter == 0; }},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        Settings settings = onlyRow(c.row);
        c.options(settings);
        // Shows that the row did something at some seed; otherwise a row that never acted would
        // satisfy every check.
        bool changed = false;
        for (uint64_t seed = 1; seed <= 200; ++seed)
        {
            const Plan plan = heard.plan(settings, seed);
            for (int i = 0; i < plan.count; ++i)
            {
                const Segment& g = plan.segments[static_cast<size_t>(i)];
                ASSERT_TRUE(c.allowed(g)) << "seed " << seed << " segment " << i << " semitones " << g.semitones << " rate " << g.rate
                                          << " cutoff " << g.cutoff;
                changed = changed || g.semitones != 0.0f || g.rate != 1.0f || g.filter != 0 || g.swell;
            }
        }
        // These two cases take away everything the row could do, so they must change nothing. They
        // are recognised by name, so renaming one in the table means renaming it here too.
        const bool expectsChange = std::string(c.name) != "no pitch intervals shift nothing" && std::string(c.name) != "a host tempo leaves no free speed";
        EXPECT_EQ(changed, expectsChange);
    }
}

TEST(AnswerPlan, TooLittleLeftOfThePhraseGivesNoAnswer)
{
    const auto& heard = phraseOf(3);
    const auto& detector = heard.rig.detector;
    Settings settings = allRowsCertain();
    // A copy, because the heard phrase is shared with other tests and its end and onset count are
    // altered below.
    auto phrase = heard.phrase;
    struct Case
    {
        int64_t end;
        // The oldest position still held in memory; the phrase can be used only from there on.
        int64_t lowest;
        // 1 stands for an answer of any length, 0 for none.
        int count;
    };
    // 960 frames (20 ms) after the 3 ms pre-roll are not enough; 961 are.
    const Case cases[] = {
        {phrase.start - kPre + 960, 0, 0},
        {phrase.start - kPre + 961, 0, 1},
        {phrase.start + 5000, phrase.start + 4040, 0}, // the memory no longer holds the beginning
        {phrase.start + 5000, phrase.start + 4039, 1},
    };
    for (const auto& c : cases)
    {
        phrase.end = c.end;
        // Keeps the shortened phrase to a single snippet. The second pluck comes 4800 frames in
        // and would otherwise lie inside the cases that end at 5000.
        phrase.onsetCount = 1;
        const Plan plan = makePlan(detector, phrase, c.lowest, kRate, settings, 5);
        EXPECT_EQ(plan.count > 0 ? 1 : 0, c.count) << c.end << " " << c.lowest;
        if (plan.count > 0)
        {
            // The answer starts at the pre-roll or at the oldest audio held, whichever is later.
            // In the last case that is 4039 frames into the phrase, which leaves 5000 - 4039 =
            // 961.
            EXPECT_EQ(plan.segments[0].start, std::max(phrase.start - kPre, c.lowest));
        }
    }
}

TEST(AnswerPlan, PlanningNeverAllocates)
{
    // Fetched before the guard starts, because playing the phrase for the first time allocates.
    const auto& heard = phraseOf(20);
    Settings settings = allRowsCertain();
    settings.shuffleDouble = settings.shuffleDrop = true;
    cskl::test::AllocationGuard guard;
    // Adding up the counts shows that the plans were not empty, so the absence of allocations is
    // measured on real planning work.
    int total = 0;
    for (uint64_t seed = 1; seed <= 200; ++seed)
        total += heard.plan(settings, seed).count;
    EXPECT_GT(total, 0);
    EXPECT_EQ(guard.allocations(), 0u);
}

} // namespace
