/*
 * Builds an answer from a recorded phrase: makePlan cuts it into snippets at its onsets, lets up
 * to five rows alter them, then joins what still plays on without a break. Dice decide whether a
 * row plays and which snippets it touches, and they all derive from the seed, so equal inputs give
 * an equal plan. Rows draw per snippet of the phrase and look the result up through
 * segment.source, which keeps it attached after reordering, dropping or repeating. For that reason
 * plan.snippets stays at the original number while plan.count changes.
 */
#include "Planner.h"

#include "Dice.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

namespace wnd::dsp
{

namespace
{

using Flags = std::array<bool, Plan::maxSegments>;

// Each snippet is affected with probability p; at least one always is.
Flags drawFlags(dice::Stream& stream, int snippets, double p) noexcept
{
    Flags flags{};
    bool any = false;
    for (int k = 0; k < snippets; ++k)
    {
        flags[static_cast<size_t>(k)] = p > stream.nextUniform();
        any = any || flags[static_cast<size_t>(k)];
    }
    // Without this a row that plays could change nothing: with p = 0.37 and two snippets, about 40
    // % of the draws hit neither.
    if (!any)
    {
        const int chosen = stream.nextBelow(std::max(snippets, 1));
        flags[static_cast<size_t>(snippets > 1 ? chosen : 0)] = true;
    }
    return flags;
}

// Expects phrase.end - first to exceed minimum, which makePlan checks, so at least one snippet
// results. Cuts lie pre frames ahead of their onsets to keep the attack whole.
void cutAtOnsets(Plan& plan, const PhraseDetector& detector, const PhraseDetector::Phrase& phrase,
                 int64_t first, int64_t pre, int64_t minimum) noexcept
{
    const int64_t n = std::max<int64_t>(phrase.onsetCount, 1);
    const int64_t k = std::min<int64_t>(n, Plan::maxSegments);
    // Up to 16 onsets give a step of 1 and each one is a candidate cut. With 40 onsets the step is
    // 2.5, so the cuts fall on onsets 3, 5, 8, 10 and so on.
    const double step = static_cast<double>(n) / static_cast<double>(k);
    // Staying below n - 0.5 makes the rounded index at most n - 1, the phrase's last onset.
    const double last = static_cast<double>(n) - 0.5;

    std::array<int64_t, Plan::maxSegments + 1> bounds{};
    int boundCount = 0;
    bounds[static_cast<size_t>(boundCount++)] = first;

    for (int64_t m = 1; static_cast<double>(m) * step < last && boundCount < Plan::maxSegments; ++m)
    {
        const double j = static_cast<double>(m) * step;
        const int64_t t = detector.onset(phrase.firstOnset + static_cast<int64_t>(std::llround(j))) - pre;
        // A cut that would leave less than the minimum on either side is skipped, and its onset
        // stays inside the preceding snippet.
        if (t - bounds[static_cast<size_t>(boundCount - 1)] >= minimum && phrase.end - t >= minimum)
            bounds[static_cast<size_t>(boundCount++)] = t;
    }
    bounds[static_cast<size_t>(boundCount++)] = phrase.end;

    plan.count = plan.snippets = boundCount - 1;
    for (int i = 0; i < plan.count; ++i)
    {
        auto& segment = plan.segments[static_cast<size_t>(i)];
        segment = Segment{};
        segment.start = bounds[static_cast<size_t>(i)];
        segment.end = bounds[static_cast<size_t>(i + 1)];
        segment.source = i;
    }
}

bool inPhraseOrder(const Plan& plan) noexcept
{
    for (int i = 0; i < plan.count; ++i)
        if (plan.segments[static_cast<size_t>(i)].source != i)
            return false;
    return true;
}

void shuffleRow(Plan& plan, const Settings& settings, double c, uint64_t seed) noexcept
{
    dice::Stream stream(seed);
    auto& segments = plan.segments;

    // When none of the three shuffle options is chosen, the row falls back to reordering.
    const bool reorder = settings.shuffleOrder || (!settings.shuffleDrop && !settings.shuffleDouble);
    const int f = settings.shuffleKeepFirst ? 1 : 0;
    const int d = plan.count - f;
    if (reorder && d >= 2)
    {
        const int swaps = std::max(1, static_cast<int>(std::llround(d * c)));
        for (int s = 0; s < swaps; ++s)
        {
            const int i = f + stream.nextBelow(d);
            const int j = f + stream.nextBelow(d);
            std::swap(segments[static_cast<size_t>(i)], segments[static_cast<size_t>(j)]);
        }
        // Random swaps can pick the same place twice or undo each other. One more swap between the
        // first movable place and a later one then guarantees a changed order.
        if (inPhraseOrder(plan))
        {
            const int k = d > 2 ? stream.nextBelow(d - 1) : 0;
            std::swap(segments[static_cast<size_t>(f)], segments[static_cast<size_t>(f + 1 + k)]);
        }
        plan.shuffled = true;
    }

    const double p = 0.25 * c + 0.12;
    // Drawn even when dropping is off, so that switch does not move the repeat draws that follow.
    const Flags dropFlags = drawFlags(stream, plan.snippets, p);
    if (settings.shuffleDrop && plan.snippets >= 2)
    {
        int kept = 0;
        for (int i = 0; i < plan.count; ++i)
        {
            const auto& segment = segments[static_cast<size_t>(i)];
            // Keeps the last survivor: with three unprotected segments all flagged, remaining runs
            // 3, 2, 1 and the third stays. Writing in place works because kept never passes i.
            const int remaining = kept + (plan.count - i); // this one and all not yet walked
            const bool protectedFirst = segment.source == 0 && settings.shuffleKeepFirst;
            if (dropFlags[static_cast<size_t>(segment.source)] && !protectedFirst && remaining > 1)
            {
                plan.dropped |= 1u << segment.source;
                continue;
            }
            segments[static_cast<size_t>(kept++)] = segment;
        }
        plan.count = kept;
    }

    const Flags repeatFlags = drawFlags(stream, plan.snippets, p);
    if (settings.shuffleDouble)
    {
        std::array<Segment, Plan::maxSegments> rebuilt{};
        int appended = 0;
        for (int i = 0; i < plan.count && appended < Plan::maxSegments; ++i)
        {
            const auto& segment = segments[static_cast<size_t>(i)];
            // A copy is added only if it fits behind its original. The plan holds 16 segments, so
            // with 16 snippets and the first two repeated, the last two find no room and are left
            // out.
            const bool before15 = appended < Plan::maxSegments - 1;
            rebuilt[static_cast<size_t>(appended++)] = segment;
            if (before15 && repeatFlags[static_cast<size_t>(segment.source)])
            {
                auto copy = segment;
                copy.repeat = true;
                rebuilt[static_cast<size_t>(appended++)] = copy;
                plan.repeated |= 1u << segment.source;
            }
        }
        segments = rebuilt;
        plan.count = appended;
    }

    // In the order 0, 2, 1, 3 the segments 2 and 1 are displaced, 0 and 3 are not. A gap left by a
    // dropped snippet does not count. This is settled before reverseRow, so turning the whole
    // phrase round does not mark everything.
    for (int i = 0; i < plan.count; ++i)
    {
        auto& segment = segments[static_cast<size_t>(i)];
        const bool nextLower = i + 1 < plan.count && segments[static_cast<size_t>(i + 1)].source < segment.source;
        const bool previousHigher = i > 0 && segments[static_cast<size_t>(i - 1)].source > segment.source;
        segment.displaced = nextLower || previousHigher || segment.repeat;
    }
}

void reverseRow(Plan& plan, const Settings& settings, double c, uint64_t seed, double modeDraw) noexcept
{
    dice::Stream stream(seed);
    // With both options on and several snippets, the whole phrase is turned when modeDraw is below
    // 0.35. With neither on, single snippets are reversed.
    const bool wholePhrase = settings.reversePhrase && (plan.snippets == 1 || !settings.reverseSnippets || modeDraw < 0.35);
    if (!wholePhrase)
    {
        const Flags flags = drawFlags(stream, plan.snippets, 0.5 * c + 0.25);
        for (int i = 0; i < plan.count; ++i)
        {
            auto& segment = plan.segments[static_cast<size_t>(i)];
            segment.reversed = flags[static_cast<size_t>(segment.source)];
        }
        return;
    }
    // Turning the order and flipping each segment together make the row sound backwards as a
    // whole; flipping alone would keep the snippets in forward order.
    std::reverse(plan.segments.begin(), plan.segments.begin() + plan.count);
    for (int i = 0; i < plan.count; ++i)
        plan.segments[static_cast<size_t>(i)].reversed = !plan.segments[static_cast<size_t>(i)].reversed;
    plan.phraseReversed = true;
}

void pitchRow(Plan& plan, const Settings& settings, double c, uint64_t seed) noexcept
{
    dice::Stream stream(seed);
    float intervals[4];
    int intervalCount = 0;
    if (settings.pitchThird)
        intervals[intervalCount++] = settings.pitchMinor ? 3.0f : 4.0f;
    if (settings.pitchFifth)
        intervals[intervalCount++] = 7.0f;
    if (settings.pitchOctaveUp)
        intervals[intervalCount++] = 12.0f;
    if (settings.pitchOctaveDown)
        intervals[intervalCount++] = -12.0f;

    const Flags flags = drawFlags(stream, plan.snippets, 0.5 * c + 0.3);
    std::array<float, Plan::maxSegments> shift{};
    for (int k = 0; k < plan.snippets; ++k)
    {
        // The choice is drawn for unflagged snippets too, so each snippet uses the same number of
        // draws. With no interval enabled the shift stays 0.
        const int chosen = intervalCount >= 2 ? stream.nextBelow(intervalCount) : 0;
        shift[static_cast<size_t>(k)] = flags[static_cast<size_t>(k)] && intervalCount >= 1 ? intervals[chosen] : 0.0f;
    }
    for (int i = 0; i < plan.count; ++i)
        plan.segments[static_cast<size_t>(i)].semitones = shift[static_cast<size_t>(plan.segments[static_cast<size_t>(i)].source)];
}

void stretchRow(Plan& plan, const Settings& settings, double c, uint64_t seed) noexcept
{
    constexpr double kFree = 0.0; // marks the free speed in the list
    dice::Stream stream(seed);
    double speeds[3];
    int speedCount = 0;
    if (settings.stretchHalf)
        speeds[speedCount++] = 0.5;
    if (settings.stretchDouble)
        speeds[speedCount++] = 2.0;
    // With a host tempo only half and double speed keep the answers in time.
    if (settings.stretchFree && !settings.tempoSync)
        speeds[speedCount++] = kFree;

    const Flags flags = drawFlags(stream, plan.snippets, 0.4 * c + 0.25);
    std::array<float, Plan::maxSegments> rate{};
    for (int k = 0; k < plan.snippets; ++k)
    {
        const int chosen = speedCount >= 2 ? stream.nextBelow(speedCount) : 0;
        // The exponent runs from -0.6 to 0.6, so a free speed lies between about 0.66 and 1.52. A
        // draw of 0.5 gives exactly 1, which is replaced by 1.25 below.
        const double a = std::exp2(1.2 * stream.nextUniform() - 0.6);
        double r = 1.0;
        if (flags[static_cast<size_t>(k)] && speedCount >= 1)
        {
            r = speeds[chosen];
            if (r == kFree)
                r = std::fabs(a - 1.0) <= 0.08 ? 1.25 : a; // a free speed never lands near 1
        }
        rate[static_cast<size_t>(k)] = static_cast<float>(r);
    }
    for (int i = 0; i < plan.count; ++i)
        plan.segments[static_cast<size_t>(i)].rate = rate[static_cast<size_t>(plan.segments[static_cast<size_t>(i)].source)];
}

void shapeRow(Plan& plan, const Settings& settings, double c, uint64_t seed) noexcept
{
    dice::Stream stream(seed);
    const Flags flags = drawFlags(stream, plan.snippets, 0.4 * c + 0.3);
    std::array<Segment, Plan::maxSegments> shapes{};
    for (int k = 0; k < plan.snippets; ++k)
    {
        // All three values are drawn before the skip below, so an unaffected snippet does not
        // shift the draws of the next.
        const double v = stream.nextUniform();
        const double w = stream.nextUniform();
        const double q = stream.nextUniform();
        auto& shape = shapes[static_cast<size_t>(k)];
        if (!flags[static_cast<size_t>(k)] || !(settings.shapeFilter || settings.shapeSwell))
            continue;
        // With both options on, v picks filter or swell evenly; with one on, that one is used
        // whatever v is. The exponent q spreads the cutoff evenly in pitch: 300 to 1500 Hz for
        // low-pass, 1200 to about 3996 Hz for high-pass.
        if ((settings.shapeFilter && v >= 0.5) || !settings.shapeSwell)
        {
            if (w >= 0.5)
            {
                shape.filter = 2;
                shape.cutoff = static_cast<float>(1200.0 * std::pow(3.33, q));
            }
            else
            {
                shape.filter = 1;
                shape.cutoff = static_cast<float>(300.0 * std::pow(5.0, q));
            }
        }
        else
        {
            shape.swell = true;
        }
    }
    for (int i = 0; i < plan.count; ++i)
    {
        auto& segment = plan.segments[static_cast<size_t>(i)];
        const auto& shape = shapes[static_cast<size_t>(segment.source)];
        segment.filter = shape.filter;
        segment.cutoff = shape.cutoff;
        segment.swell = shape.swell;
    }
}

// Joins neighbours that play on from each other with the same sound into one segment.
void mergeContiguous(Plan& plan) noexcept
{
    if (plan.count == 0)
        return;
    int kept = 1;
    for (int i = 1; i < plan.count; ++i)
    {
        auto& previous = plan.segments[static_cast<size_t>(kept - 1)];
        const auto& current = plan.segments[static_cast<size_t>(i)];
        // Swelling segments stay apart because each needs its own swell, and a repeat must start
        // anew. Exact float comparison works since untouched snippets hold identical values.
        const bool sameSound = previous.semitones == current.semitones && previous.rate == current.rate
                            && previous.filter == current.filter && previous.cutoff == current.cutoff
                            && !previous.swell && !current.swell && !current.repeat;
        if (sameSound && !previous.reversed && !current.reversed && previous.end == current.start)
        {
            previous.end = current.end;
            previous.pieces += current.pieces;
            continue;
        }
        // Reversed neighbours run downwards, so the joined segment grows at its start. A fully
        // reversed plain phrase, 2, 1, 0, becomes one segment with three pieces.
        if (sameSound && previous.reversed && current.reversed && previous.start == current.end)
        {
            previous.start = current.start;
            previous.pieces += current.pieces;
            continue;
        }
        plan.segments[static_cast<size_t>(kept++)] = current;
    }
    plan.count = kept;
}

} // namespace

Plan makePlan(const PhraseDetector& detector, const PhraseDetector::Phrase& phrase, int64_t lowest,
              double sampleRate, const Settings& settings, uint64_t seed) noexcept
{
    Plan plan;
    const double rate = sampleRate > 0.0 ? sampleRate : 48000.0;
    const auto pre = static_cast<int64_t>(std::llround(0.003 * rate));
    const auto minimum = static_cast<int64_t>(std::llround(0.02 * rate));
    // The lead-in must not reach below lowest. At 48 kHz a phrase starting at 10000 begins at
    // 9856, and one ending at 10816 or earlier gives an empty plan.
    const int64_t first = std::max(phrase.start - pre, lowest);
    if (phrase.end - first <= minimum)
        return plan;

    cutAtOnsets(plan, detector, phrase, first, pre, minimum);

    // Each use has its own fixed state: 2 to 6 decide whether a row plays, 7 picks the reverse
    // mode, 8 to 12 seed the rows' streams. The unsigned product may wrap.
    uint64_t s[13];
    s[0] = seed * 0x9E3779B97F4A7C15ULL + dice::kOutputMultiplier;
    for (int i = 1; i < 13; ++i)
        s[i] = dice::step(s[i - 1]);

    // Written so that a NaN cheek becomes 0, and then no row plays. At c = 0.5 a weight of 0.5
    // gives a row an even chance.
    const double c = settings.cheek > 0.0f ? std::min(static_cast<double>(settings.cheek), 1.0) : 0.0;
    const auto plays = [c](bool on, float weight, uint64_t state)
    { return on && 2.0 * c * static_cast<double>(weight) > dice::uniform(state); };

    // Every row's dice are drawn whether it plays or not, so rows never shift each other's draws.
    if (plays(settings.shuffleOn, settings.shuffleWeight, s[2]))
        shuffleRow(plan, settings, c, s[8]);
    if (plays(settings.reverseOn, settings.reverseWeight, s[3]))
        reverseRow(plan, settings, c, s[9], dice::uniform(s[7]));
    if (plays(settings.pitchOn, settings.pitchWeight, s[4]))
        pitchRow(plan, settings, c, s[10]);
    if (plays(settings.stretchOn, settings.stretchWeight, s[5]))
        stretchRow(plan, settings, c, s[11]);
    if (plays(settings.shapeOn, settings.shapeWeight, s[6]))
        shapeRow(plan, settings, c, s[12]);

    // Must come last, because joining depends on the final order, direction and sound of each
    // segment.
    mergeContiguous(plan);
    return plan;
}

} // namespace wnd::dsp
