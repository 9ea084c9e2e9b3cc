// The planner's dice, counted over thousands of seeds: how often a row plays, how many snippets
// its flags take, the whole-phrase reversal, the shape row's filters and the free speed's snap.
// Each count must lie within five standard deviations of the binomial count the odds give.
#include "ListeningRig.h"

#include "wendraxa/engine/dsp/Planner.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>

namespace
{
using wnd::dsp::makePlan;
using wnd::dsp::Plan;
using wnd::dsp::Segment;
using wnd::dsp::Settings;

constexpr double kRate = 48000.0;
constexpr int kNotes = 8;
constexpr int kSeeds = 3000;

// One phrase of eight plucks, 100 ms apart: eight snippets.
struct EightNotes
{
    EightNotes()
    {
        rig.silence (4800);
        wnd::test::playPlucks (rig, kNotes, 4800);
        rig.silence (24000);
        phrase = rig.detector.phrase (0);
    }

    Plan plan (const Settings& settings, uint64_t seed) const { return makePlan (rig.detector, phrase, 0, kRate, settings, seed); }

    wnd::test::ListeningRig rig;
    wnd::dsp::PhraseDetector::Phrase phrase;
};

const EightNotes& heard()
{
    static const auto phrase = std::make_unique<EightNotes>();
    return *phrase;
}

// Only one row on, the others off; every option of the row as the test sets it afterwards.
Settings only (int row, float cheek, float weight)
{
    Settings s;
    s.cheek = cheek;
    s.shuffleOn = row == 0;
    s.reverseOn = row == 1;
    s.pitchOn = row == 2;
    s.stretchOn = row == 3;
    s.shapeOn = row == 4;
    s.shuffleWeight = s.reverseWeight = s.pitchWeight = s.stretchWeight = s.shapeWeight = weight;
    s.reversePhrase = false;
    s.pitchFifth = true;
    s.pitchOctaveUp = s.pitchOctaveDown = s.pitchThird = false;
    s.stretchHalf = true;
    s.stretchDouble = s.stretchFree = false;
    return s;
}

// A count of `hits` out of `trials` against probability p.
void expectBinomial (int hits, int trials, double p, const std::string& what)
{
    const double sigma = std::sqrt (trials * p * (1.0 - p));
    EXPECT_NEAR (hits, trials * p, 5.0 * sigma + 1.0) << what << ": " << hits << " of " << trials << ", odds " << p;
}

// Counts snippets (merged segments count once per snippet they hold) for which `affected` holds.
int snippetsWhere (const Plan& plan, const std::function<bool (const Segment&)>& affected)
{
    int count = 0;
    for (int i = 0; i < plan.count; ++i)
        if (affected (plan.segments[(size_t) i]))
            count += plan.segments[(size_t) i].pieces;
    return count;
}

// What shows that a row took part (each row always takes at least one snippet).
const std::function<bool (const Plan&)> rowPlayed[] = {
    [] (const Plan& p) { return p.shuffled; },
    [] (const Plan& p) { return snippetsWhere (p, [] (const Segment& s) { return s.reversed; }) > 0; },
    [] (const Plan& p) { return snippetsWhere (p, [] (const Segment& s) { return s.semitones != 0.0f; }) > 0; },
    [] (const Plan& p) { return snippetsWhere (p, [] (const Segment& s) { return s.rate != 1.0f; }) > 0; },
    [] (const Plan& p) { return snippetsWhere (p, [] (const Segment& s) { return s.filter != 0 || s.swell; }) > 0; },
};

const char* rowNames[] = { "shuffle", "reverse", "pitch", "stretch", "shape" };
} // namespace

// A row plays with probability 2 x cheek x its weight.
TEST (PlannerOdds, ARowPlaysWithTwiceCheekTimesItsWeight)
{
    ASSERT_EQ (heard().phrase.onsetCount, kNotes);
    const struct { float cheek, weight; } settings[] = { { 0.3f, 0.5f }, { 0.5f, 0.35f }, { 0.8f, 0.25f }, { 0.1f, 0.9f } };

    for (int row = 0; row < 5; ++row)
    {
        for (const auto& setting : settings)
        {
            const Settings s = only (row, setting.cheek, setting.weight);
            int played = 0;
            for (uint64_t seed = 1; seed <= kSeeds; ++seed)
                played += rowPlayed[row] (heard().plan (s, seed)) ? 1 : 0;
            expectBinomial (played, kSeeds, std::min (1.0, 2.0 * setting.cheek * setting.weight),
                            std::string (rowNames[row]) + " at cheek " + std::to_string (setting.cheek));
        }
    }
}

// Given that a row plays, each snippet is taken with the row's own odds; when none is, one is.
TEST (PlannerOdds, EachRowTakesSnippetsWithItsOwnOdds)
{
    struct Row
    {
        int row;
        double base, slope;
        std::function<bool (const Segment&)> taken;
    };
    const Row rows[] = {
        { 1, 0.25, 0.5, [] (const Segment& s) { return s.reversed; } },
        { 2, 0.3, 0.5, [] (const Segment& s) { return s.semitones == 7.0f; } },
        { 3, 0.25, 0.4, [] (const Segment& s) { return s.rate == 0.5f; } },
        { 4, 0.3, 0.4, [] (const Segment& s) { return s.filter != 0 || s.swell; } },
    };

    for (const auto& row : rows)
    {
        for (const float cheek : { 0.5f, 1.0f })
        {
            const Settings s = only (row.row, cheek, 1.0f); // 2 x cheek x 1 >= 1: the row always plays
            const double p = row.base + row.slope * cheek;
            const double perSnippet = p + std::pow (1.0 - p, kNotes) / kNotes;
            int taken = 0;
            for (uint64_t seed = 1; seed <= kSeeds; ++seed)
                taken += snippetsWhere (heard().plan (s, seed), row.taken);
            expectBinomial (taken, kSeeds * kNotes, perSnippet, std::string (rowNames[row.row]) + " at cheek " + std::to_string (cheek));
        }
    }
}

// With both reversal kinds allowed, the whole phrase turns round in 35 % of the answers.
TEST (PlannerOdds, TheWholePhraseTurnsRoundInThirtyFivePercent)
{
    Settings s = only (1, 1.0f, 1.0f);
    s.reversePhrase = true;
    s.reverseSnippets = true;
    int whole = 0;
    for (uint64_t seed = 1; seed <= kSeeds; ++seed)
        whole += heard().plan (s, seed).phraseReversed ? 1 : 0;
    expectBinomial (whole, kSeeds, 0.35, "whole phrase");
}

// The shape row: half filters and half swells with both on; filters half high-pass from 1200 to
// 4000 Hz and half low-pass from 300 to 1500 Hz, each spread geometrically.
TEST (PlannerOdds, TheShapeRowSplitsItsSnippetsAndSpreadsItsCutoffs)
{
    const Settings s = only (4, 1.0f, 1.0f);
    int shaped = 0, filtered = 0, highPass = 0, lowPass = 0, highBelowMiddle = 0, lowBelowMiddle = 0;

    for (uint64_t seed = 1; seed <= kSeeds; ++seed)
    {
        const Plan plan = heard().plan (s, seed);
        for (int i = 0; i < plan.count; ++i)
        {
            const auto& segment = plan.segments[(size_t) i];
            if (segment.filter == 0 && ! segment.swell)
                continue;
            shaped += segment.pieces;
            if (segment.filter == 0)
                continue;
            filtered += segment.pieces;
            if (segment.filter == 2)
            {
                highPass += segment.pieces;
                EXPECT_GE (segment.cutoff, 1200.0f * 0.9999f);
                EXPECT_LE (segment.cutoff, 4000.0f * 1.0001f);
                highBelowMiddle += segment.cutoff < 1200.0 * std::sqrt (3.33) ? segment.pieces : 0;
            }
            else
            {
                lowPass += segment.pieces;
                EXPECT_GE (segment.cutoff, 300.0f * 0.9999f);
                EXPECT_LE (segment.cutoff, 1500.0f * 1.0001f);
                lowBelowMiddle += segment.cutoff < 300.0 * std::sqrt (5.0) ? segment.pieces : 0;
            }
        }
    }

    expectBinomial (filtered, shaped, 0.5, "filtered of shaped");
    expectBinomial (highPass, filtered, 0.5, "high-pass of filtered");
    expectBinomial (highBelowMiddle, highPass, 0.5, "high-pass below its geometric middle");
    expectBinomial (lowBelowMiddle, lowPass, 0.5, "low-pass below its geometric middle");
}

// A free speed within 0.08 of 1 becomes 1.25, so no stretched snippet plays at nearly its own speed.
TEST (PlannerOdds, AFreeSpeedNearOneSnapsToOneAndAQuarter)
{
    Settings s = only (3, 1.0f, 1.0f);
    s.stretchHalf = false;
    s.stretchFree = true;
    int stretched = 0, snapped = 0;

    for (uint64_t seed = 1; seed <= kSeeds; ++seed)
    {
        const Plan plan = heard().plan (s, seed);
        for (int i = 0; i < plan.count; ++i)
        {
            const auto& segment = plan.segments[(size_t) i];
            if (segment.rate == 1.0f)
                continue;
            stretched += segment.pieces;
            snapped += segment.rate == 1.25f ? segment.pieces : 0;
            EXPECT_GE (segment.rate, 0.6597f);
            EXPECT_LE (segment.rate, 1.5158f);
            EXPECT_FALSE (segment.rate > 0.92f && segment.rate < 1.08f) << segment.rate;
        }
    }

    // a = 2^(1.2u - 0.6) lies within 0.08 of 1 for u between these two.
    const double snapOdds = (std::log2 (1.08) - std::log2 (0.92)) / 1.2;
    expectBinomial (snapped, stretched, snapOdds, "snapped free speeds");
}
