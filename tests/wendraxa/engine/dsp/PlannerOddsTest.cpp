// The planner's dice, counted over thousands of seeds: how often a row plays, how many snippets
// its flags take, the whole-phrase reversal, the shape row's filters and the free speed's snap.
// Each count must lie within five standard deviations of the binomial count the odds give (the
// shuffle row's drops and repeats are also compared with the same draws taken by hand).
#include "ListeningRig.h"

#include "wendraxa/engine/dsp/Planner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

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

namespace
{
// The shuffle row's dice, written out from the rules for answers: the seeds, whether the row plays,
// its reordering draws, then the drop flags and the repeat flags, in that order. Returns the
// `dropped` and `repeated` masks the row must give, with `played` telling whether it played.
struct ShuffleOutcome
{
    bool played = false;
    uint32_t dropped = 0, repeated = 0;
};

ShuffleOutcome referenceShuffle (const Settings& s, int snippets, uint64_t seed)
{
    constexpr uint64_t mul = 0x2545F4914F6CDD1DULL;
    const auto xs = [] (uint64_t x)
    {
        x ^= x >> 12;
        x ^= x << 25;
        x ^= x >> 27;
        return x;
    };
    const auto u = [] (uint64_t x) { return (double) ((x * mul) >> 40) * std::ldexp (1.0, -24); };
    const auto below = [] (uint64_t x, int m) { return (int) ((x * mul) % (uint64_t) m); };

    uint64_t seeds[13];
    seeds[0] = seed * 0x9E3779B97F4A7C15ULL + mul;
    for (int i = 1; i < 13; ++i)
        seeds[i] = xs (seeds[i - 1]);
    const double c = std::clamp ((double) s.cheek, 0.0, 1.0);

    ShuffleOutcome out;
    out.played = s.shuffleOn && 2.0 * c * s.shuffleWeight > u (seeds[2]);
    if (! out.played)
        return out;

    uint64_t q = xs (seeds[8] * 0xFB04E8828C6A2F61ULL + mul);
    const auto fresh = [&] { return q = xs (q); };

    std::vector<int> order ((size_t) snippets);
    for (int i = 0; i < snippets; ++i)
        order[(size_t) i] = i;
    const int f = s.shuffleKeepFirst ? 1 : 0, d = snippets - f;
    if ((s.shuffleOrder || (! s.shuffleDrop && ! s.shuffleDouble)) && d >= 2)
    {
        const int swaps = std::max (1, (int) std::llround (d * c));
        for (int k = 0; k < swaps; ++k)
        {
            const int i = f + below (fresh(), d);
            const int j = f + below (fresh(), d);
            std::swap (order[(size_t) i], order[(size_t) j]);
        }
        bool same = true;
        for (int i = 0; i < snippets; ++i)
            same = same && order[(size_t) i] == i;
        if (same)
        {
            const int k = d > 2 ? below (fresh(), d - 1) : 0;
            std::swap (order[(size_t) f], order[(size_t) (f + 1 + k)]);
        }
    }

    const double p = 0.25 * c + 0.12;
    const auto flags = [&]
    {
        std::vector<bool> flag ((size_t) snippets);
        bool any = false;
        for (int k = 0; k < snippets; ++k)
        {
            flag[(size_t) k] = p > u (fresh());
            any = any || flag[(size_t) k];
        }
        if (! any)
        {
            const int k = below (fresh(), snippets);
            flag[(size_t) (snippets > 1 ? k : 0)] = true;
        }
        return flag;
    };
    const auto drop = flags();
    const auto repeat = flags();

    std::vector<int> kept;
    if (s.shuffleDrop && snippets >= 2)
    {
        for (size_t i = 0; i < order.size(); ++i)
        {
            const int source = order[i];
            const bool remainsMoreThanOne = kept.size() + (order.size() - i) > 1;
            if (drop[(size_t) source] && ! (source == 0 && s.shuffleKeepFirst) && remainsMoreThanOne)
                out.dropped |= 1u << source;
            else
                kept.push_back (source);
        }
    }
    else
    {
        kept = order;
    }
    if (s.shuffleDouble)
    {
        int appended = 0;
        for (const int source : kept)
        {
            if (appended >= 16)
                break;
            const bool room = appended < 15;
            ++appended;
            if (room && repeat[(size_t) source])
            {
                ++appended;
                out.repeated |= 1u << source;
            }
        }
    }
    return out;
}
} // namespace

// How often the shuffle row drops and repeats snippets as cheek moves: each snippet is flagged with
// 0.25 x cheek + 0.12, the drop flags first and the repeat flags after them from the row's stream.
// Over thousands of seeds every plan's dropped and repeated snippets are those of the same draws
// taken by hand, and the totals lie within six standard deviations of what the odds give.
TEST (PlannerOdds, TheShuffleRowDropsAndRepeatsWithOddsThatGrowWithCheek)
{
    ASSERT_EQ (heard().plan (only (0, 0.0f, 1.0f), 1).snippets, kNotes);
    struct Options
    {
        bool order, keepFirst;
    };
    for (const auto options : { Options { true, false }, Options { false, true } })
    {
        for (const float cheek : { 0.1f, 0.25f, 0.5f, 0.75f, 1.0f })
        {
            SCOPED_TRACE (testing::Message() << "cheek " << cheek << (options.order ? ", reordering" : ", keeping the first"));
            Settings s = only (0, cheek, 1.0f);
            s.shuffleOrder = options.order;
            s.shuffleKeepFirst = options.keepFirst;
            s.shuffleDrop = s.shuffleDouble = true;

            int played = 0, dropped = 0, repeated = 0, expectedDropped = 0, expectedRepeated = 0;
            constexpr int seeds = 4000;
            for (uint64_t seed = 1; seed <= seeds; ++seed)
            {
                const Plan plan = heard().plan (s, seed);
                const auto reference = referenceShuffle (s, plan.snippets, seed);
                ASSERT_EQ (plan.dropped, reference.dropped) << "seed " << seed;
                ASSERT_EQ (plan.repeated, reference.repeated) << "seed " << seed;
                played += reference.played ? 1 : 0;
                dropped += __builtin_popcount (plan.dropped);
                repeated += __builtin_popcount (plan.repeated);
                expectedDropped += __builtin_popcount (reference.dropped);
                expectedRepeated += __builtin_popcount (reference.repeated);
            }
            EXPECT_EQ (dropped, expectedDropped);
            EXPECT_EQ (repeated, expectedRepeated);
            expectBinomial (played, seeds, std::min (1.0, 2.0 * cheek), "plays");
            if (options.keepFirst)
                continue;

            // The odds alone: a snippet is flagged with p, and one of them when none was. Every
            // flagged snippet is dropped unless all are (then the last one walked stays); every
            // kept snippet flagged by the second draw plays twice.
            const double p = 0.25 * cheek + 0.12;
            const double flagged = p + std::pow (1.0 - p, kNotes) / kNotes;
            const double dropsPerPlan = kNotes * flagged - std::pow (p, kNotes);
            const int trials = played * kNotes;
            const auto within = [&] (int count, double perSnippet, const char* what)
            {
                const double sigma = std::sqrt (trials * perSnippet * (1.0 - perSnippet));
                EXPECT_NEAR (count, trials * perSnippet, 6.0 * sigma + 1.0) << what << ", odds " << perSnippet;
            };
            within (dropped, dropsPerPlan / kNotes, "dropped snippets");
            within (repeated, (kNotes - dropsPerPlan) * flagged / kNotes, "repeated snippets");
        }
    }
}
