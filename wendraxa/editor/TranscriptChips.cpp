/*
 * Turns an answer's plan into coloured word chips. describe() goes through the plan in a fixed
 * order: playing order, dropped and repeated snippets, reversal, then pitch, speed and shape. The
 * last three come from per-snippet tables filled in one pass over the segments, so they list by
 * snippet number and not by playing position. Snippets count from 0 in the plan and from 1 in the
 * text.
 */
#include "wendraxa/editor/TranscriptChips.h"

#include "wendraxa/editor/Palette.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace wnd::ui
{
namespace
{
constexpr int kTable = 16; // snippets a phrase is cut into at most

juce::String utf8(const char* text)
{
    return juce::String(juce::CharPointer_UTF8(text));
}

// The snippet indices a segment covers, in its playing order (downwards when reversed).
template <typename Visit>
void forCovered(const dsp::Segment& segment, Visit visit)
{
    // A reversed segment's source is its highest snippet: source 5 with 3 pieces visits 5, 4, 3,
    // while forwards it visits 5, 6, 7. The indices are not limited here, so a visitor that
    // indexes a table must check them.
    const int pieces = std::clamp(segment.pieces, 0, kTable);
    for (int j = 0; j < pieces; ++j)
        visit(segment.reversed ? segment.source - j : segment.source + j);
}

// Items in snippet order: the first three, "…" when there are more, joined with spaces.
juce::String listText(const juce::StringArray& items)
{
    juce::StringArray shown;
    for (int i = 0; i < std::min(items.size(), 3); ++i)
        shown.add(items[i]);
    if (items.size() > 3)
        shown.add(utf8("\xe2\x80\xa6"));
    return shown.joinIntoString(" ");
}

juce::String number(int snippet)
{
    return "#" + juce::String(snippet + 1);
}

juce::String interval(float semitones)
{
    // Small whole numbers are exact in a float, so plain equality is enough to find the named
    // intervals.
    if (semitones == 3.0f)
        return "+m3";
    if (semitones == 4.0f)
        return "+M3";
    if (semitones == 7.0f)
        return "+5th";
    if (semitones == 12.0f)
        return "+8ve";
    if (semitones == -12.0f)
        return utf8("\xe2\x88\x92" "8ve");
    // Shifts are whole semitones; anything else is written as it stands.
    if (semitones == std::round(semitones))
        return juce::String(static_cast<int>(semitones));
    return juce::String(semitones);
}

juce::String speed(float rate)
{
    if (rate == 0.5f)
        return utf8("\xc2\xbd\xc3\x97");
    if (rate == 2.0f)
        return utf8("2\xc3\x97");
    return juce::String(rate, 2) + utf8("\xc3\x97");
}
} // namespace

std::vector<TranscriptChip> describe(const dsp::Plan& plan)
{
    using namespace theme::colour;
    // Limited before the loops below use it to index plan.segments.
    const int count = std::clamp(plan.count, 0, dsp::Plan::maxSegments);
    const int snippets = std::clamp(plan.snippets, 0, kTable);
    std::vector<TranscriptChip> chips;

    if (plan.shuffled)
    {
        juce::StringArray numbers;
        for (int s = 0; s < count; ++s)
            forCovered(plan.segments[static_cast<size_t>(s)], [&](int snippet) { numbers.add(juce::String(snippet + 1)); });
        juce::StringArray first;
        // At most nine numbers are shown, and a tenth turns into the ellipsis. A forward segment
        // from 2 with two pieces, then one piece from 0, gives "order 3–4–1".
        for (int i = 0; i < std::min(numbers.size(), 9); ++i)
            first.add(numbers[i]);
        chips.push_back({"order " + first.joinIntoString(utf8("\xe2\x80\x93")) + (numbers.size() >= 10 ? utf8("\xe2\x80\xa6") : ""),
                         shuffle});
    }

    // Bit j of the mask stands for snippet j, and bits at or above the snippet count are ignored.
    // With 8 snippets, binary 101 gives "#1 #3 drop"; a mask with no usable bit adds no chip.
    const auto maskChip = [&](uint32_t mask, const juce::String& word)
    {
        juce::StringArray items;
        for (int j = 0; j < snippets; ++j)
            if ((mask >> j) & 1u)
                items.add(number(j));
        if (!items.isEmpty())
            chips.push_back({listText(items) + " " + word, shuffle});
    };
    maskChip(plan.dropped, "drop");
    maskChip(plan.repeated, utf8("\xc3\x97" "2"));

    // A reversed phrase gets this one chip; segments reversed on their own are then not listed.
    if (plan.phraseReversed)
    {
        chips.push_back({"phrase reversed", reverse});
    }
    else
    {
        std::vector<int> reversed;
        for (int s = 0; s < count; ++s)
            if (const auto& segment = plan.segments[static_cast<size_t>(s)]; segment.reversed)
                forCovered(segment, [&](int snippet) { reversed.push_back(snippet + 1); });
        // Collected in playing order, so sorting is needed to list by snippet number. Duplicates
        // stay: a snippet covered by two reversed segments takes two of the six places.
        std::sort(reversed.begin(), reversed.end());
        if (!reversed.empty())
        {
            juce::StringArray items;
            for (size_t i = 0; i < std::min<size_t>(reversed.size(), 6); ++i)
                items.add("#" + juce::String(reversed[i]));
            chips.push_back({items.joinIntoString(" ") + (reversed.size() > 6 ? utf8(" \xe2\x80\xa6") : "") + " rev", reverse});
        }
    }

    std::array<float, kTable> semitones{}, rates{};
    std::array<int, kTable> shapes{};
    // A rate of 1 means unchanged, as 0 does in the other two tables, so uncovered snippets
    // produce no chip text.
    rates.fill(1.0f);
    for (int s = 0; s < count; ++s)
    {
        const auto& segment = plan.segments[static_cast<size_t>(s)];
        // A snippet has one shape entry, so swell hides a filter set on the same segment: 3 swell,
        // 2 high, 1 low, 0 none.
        const int shape = segment.swell ? 3 : (segment.filter == 1 ? 1 : (segment.filter == 2 ? 2 : 0));
        forCovered(segment,
                   [&](int snippet)
                   {
                       // A segment may run past the table: source 15 with two forward pieces
                       // reaches 16.
                       if (snippet < 0 || snippet >= kTable)
                           return;
                       const auto j = static_cast<size_t>(snippet);
                       // When several segments cover a snippet, the last one in playing order
                       // decides its entries.
                       semitones[j] = segment.semitones;
                       rates[j] = segment.rate;
                       shapes[j] = shape;
                   });
    }
    // One chip for all snippets that differ: 7 semitones on snippet 1 and 12 on snippet 3 read "#2
    // +5th #4 +8ve".
    const auto tableChip = [&](auto differs, auto name, juce::Colour colour)
    {
        juce::StringArray items;
        for (int j = 0; j < snippets; ++j)
            if (differs(static_cast<size_t>(j)))
                items.add(number(j) + " " + name(static_cast<size_t>(j)));
        if (!items.isEmpty())
            chips.push_back({listText(items), colour});
    };
    tableChip([&](size_t j) { return semitones[j] != 0.0f; }, [&](size_t j) { return interval(semitones[j]); }, pitch);
    tableChip([&](size_t j) { return rates[j] != 1.0f; }, [&](size_t j) { return speed(rates[j]); }, stretch);
    // The last argument is the row colour named shape; the int of that name exists only inside the
    // loop above.
    tableChip([&](size_t j) { return shapes[j] != 0; },
              [&](size_t j) { return juce::String(shapes[j] == 3 ? "swell" : (shapes[j] == 2 ? "high" : "low")); }, shape);

    if (chips.empty())
        chips.push_back({"as played", theme::palette(theme::currentLook()).text});
    return chips;
}
} // namespace wnd::ui
