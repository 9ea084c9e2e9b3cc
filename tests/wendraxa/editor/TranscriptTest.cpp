// The transcript: what a plan's chips say, the band's lines and their fading, and which line a
// point of the window hits.
#include "DrawnText.h"
#include "EditorRig.h"

#include "wendraxa/editor/Palette.h"
#include "wendraxa/editor/TranscriptChips.h"

namespace
{
using wnd::dsp::Plan;
using wnd::dsp::Segment;
using wnd::test::EditorTest;

// Decodes the bytes as UTF-8, because juce::String's plain char constructor expects ASCII and the
// expected texts hold characters such as × (c3 97). Several literals below are split, as in
// "\xc3\x97" "2": a hex escape takes in every hex digit after it, so an unsplit 2 would become
// part of the escape.
juce::String utf8(const char* text)
{
    return juce::String(juce::CharPointer_UTF8(text));
}

// The source counts from zero while the chips count from one, so segment(1, 2) covers snippets 2
// and 3. A reversed segment runs downwards from its source: segment(3, 2, true) is snippet 4, then
// 3.
Segment segment(int source, int pieces = 1, bool reversed = false)
{
    Segment s;
    s.source = source;
    s.pieces = pieces;
    s.reversed = reversed;
    return s;
}

// Builds the identity plan: one segment per snippet, in order, with the other fields left at their
// defaults, which describe() reads as "as played". Each case then changes only what it is about.
// The index is not checked, so snippets must fit the segments array; the largest plan here has 16.
Plan plainPlan(int snippets)
{
    Plan plan;
    plan.snippets = snippets;
    plan.count = snippets;
    for (int i = 0; i < snippets; ++i)
        plan.segments[static_cast<size_t>(i)] = segment(i);
    return plan;
}

// Keeps the order of the chips and drops their colours, so comparing the whole list also catches a
// missing, extra or misplaced chip.
juce::StringArray texts(const Plan& plan)
{
    juce::StringArray out;
    for (const auto& chip : wnd::ui::describe(plan))
        out.add(chip.text);
    return out;
}

// The plan is copied into its case, so a block can go on changing p for its next case without
// touching the one already stored.
TEST(TranscriptChips, SayWhatAnAnswerDidInOrder)
{
    struct Case
    {
        const char* name;
        Plan plan;
        juce::StringArray expected;
    };
    std::vector<Case> cases;
    cases.push_back({"plain", plainPlan(4), {"as played"}});
    {
        auto p = plainPlan(5);
        // The masks hold one bit per snippet, counted from zero: bits 1 and 3 read as #2 and #4.
        // The drop chip has to come before the doubled one.
        p.dropped = (1u << 1) | (1u << 3);
        p.repeated = 1u << 0;
        cases.push_back({"drop before double", p, {"#2 #4 drop", utf8("#1 \xc3\x97" "2")}});
    }
    {
        auto p = plainPlan(8);
        // All eight bits are set, but this chip names three snippets and then ends in an ellipsis.
        // The reversed chip below has room for more names.
        p.repeated = 0xffu;
        cases.push_back({"four doubled", p, {utf8("#1 #2 #3 \xe2\x80\xa6 \xc3\x97" "2")}});
    }
    {
        auto p = plainPlan(8);
        for (int s : {0, 2, 3, 5, 6})
            p.segments[static_cast<size_t>(s)].reversed = true;
        cases.push_back({"five reversed", p, {"#1 #3 #4 #6 #7 rev"}});
        // Five reversed snippets are all named above; with eight, the first six are named and an
        // ellipsis stands for the rest.
        for (int s = 0; s < 8; ++s)
            p.segments[static_cast<size_t>(s)].reversed = true;
        cases.push_back({"eight reversed", p, {utf8("#1 #2 #3 #4 #5 #6 \xe2\x80\xa6 rev")}});
    }
    {
        auto p = plainPlan(4);
        // With a count of 1 only the first segment is read. The three that plainPlan filled behind
        // it must not add anything to the chips.
        p.count = 1;
        p.segments[0] = segment(3, 2, true); // snippets 4 then 3
        p.phraseReversed = false;
        cases.push_back({"reversed pair", p, {"#3 #4 rev"}});
        // The same segments now give other words: the flag replaces the list of snippet numbers
        // with a single phrase.
        p.phraseReversed = true;
        cases.push_back({"phrase", p, {"phrase reversed"}});
    }
    {
        auto p = plainPlan(4);
        // Three segments cover four snippets because the middle one has two pieces. Its 7
        // semitones therefore show twice, once for #2 and once for #3.
        p.count = 3;
        p.segments[0] = segment(0);
        p.segments[1] = segment(1, 2);
        p.segments[1].semitones = 7.0f;
        p.segments[2] = segment(3);
        cases.push_back({"fifth", p, {"#2 +5th #3 +5th"}});
        // Now four snippets are pitched. The chip names three with their intervals, and the −12 of
        // the last one disappears behind the ellipsis.
        p.segments[0].semitones = 12.0f;
        p.segments[2].semitones = -12.0f;
        cases.push_back({"four pitched", p, {utf8("#1 +8ve #2 +5th #3 +5th \xe2\x80\xa6")}});
    }
    {
        auto p = plainPlan(3);
        // An octave down is written with the minus sign U+2212, not a hyphen. Five semitones have
        // no interval name here and come out as a bare 5 without a plus.
        p.segments[1].semitones = -12.0f;
        p.segments[2].semitones = 5.0f;
        cases.push_back({"octave down and a plain number", p, {utf8("#2 \xe2\x88\x92" "8ve #3 5")}});
    }
    {
        auto p = plainPlan(4);
        // 0.5 and 2 have short forms, while 0.75 is written with two decimals. Segment 2 keeps its
        // default rate and so is left out of the chip.
        p.segments[0].rate = 0.75f;
        p.segments[1].rate = 0.5f;
        p.segments[3].rate = 2.0f;
        cases.push_back({"rates", p, {utf8("#1 0.75\xc3\x97 #2 \xc2\xbd\xc3\x97 #4 2\xc3\x97")}});
    }
    {
        auto p = plainPlan(3);
        p.segments[0].filter = 1;
        p.segments[1].filter = 2;
        // This segment has both a filter and a swell, and the chip says only "swell": the swell
        // takes the place of the filter's word.
        p.segments[2].filter = 1;
        p.segments[2].swell = true;
        cases.push_back({"shapes", p, {"#1 low #2 high #3 swell"}});
    }
    {
        auto p = plainPlan(4);
        // The order is read from the sources, each plus one: 2, 0, 1, 3 becomes 3–1–2–4.
        p.shuffled = true;
        p.segments[0] = segment(2);
        p.segments[1] = segment(0);
        p.segments[2] = segment(1);
        p.segments[3] = segment(3);
        cases.push_back({"order", p, {utf8("order 3\xe2\x80\x93" "1\xe2\x80\x93" "2\xe2\x80\x93" "4")}});
    }
    {
        auto p = plainPlan(12);
        // The flag alone brings up the order chip, even though the segments still stand in their
        // played order. Twelve snippets exceed the nine that are named, hence the ellipsis.
        p.shuffled = true;
        cases.push_back({"long order",
                         p,
                         {utf8("order 1\xe2\x80\x93" "2\xe2\x80\x93" "3\xe2\x80\x93" "4\xe2\x80\x93" "5\xe2\x80\x93"
                               "6\xe2\x80\x93" "7\xe2\x80\x93" "8\xe2\x80\x93" "9\xe2\x80\xa6")}});
    }
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(texts(c.plan), c.expected);
    }

    // Colours of the rows.
    auto p = plainPlan(4);
    // One change of each kind gives five chips in a fixed order: drop, reverse, pitch, stretch,
    // shape. The drop shares the shuffle colour. Size is asserted first because the lines after it
    // index the list.
    p.dropped = 1;
    p.segments[1].reversed = true;
    p.segments[2].semitones = 3.0f;
    p.segments[3].rate = 1.5f;
    p.segments[0].filter = 2;
    const auto chips = wnd::ui::describe(p);
    ASSERT_EQ(chips.size(), 5u);
    using namespace wnd::theme::colour;
    EXPECT_EQ(chips[0].colour, shuffle);
    EXPECT_EQ(chips[1].colour, reverse);
    EXPECT_EQ(chips[2].colour, pitch);
    EXPECT_EQ(chips[2].text, "#3 +m3");
    EXPECT_EQ(chips[3].colour, stretch);
    EXPECT_EQ(chips[3].text, utf8("#4 1.50\xc3\x97"));
    EXPECT_EQ(chips[4].colour, shape);
}

TEST(TranscriptChips, AnyPlanIsReadWithinSixteenSegmentsAndSnippets)
{
    auto p = plainPlan(16);
    // Both counts lie far beyond the sixteen segments that exist, and the mask has all 32 bits
    // set. The result must be the same kind of shortened text as for a real long plan, without
    // reading past the array.
    p.count = 99;
    p.snippets = 99;
    p.dropped = 0xffffffffu;
    p.shuffled = true;
    const auto chips = texts(p);
    ASSERT_EQ(chips.size(), 2u);
    EXPECT_TRUE(chips[0].endsWith(utf8("9\xe2\x80\xa6")));
    EXPECT_EQ(chips[1], utf8("#1 #2 #3 \xe2\x80\xa6 drop"));

    p = plainPlan(2);
    // Negative counts read as nothing at all. With no snippets left, the two set drop bits name
    // none, so the plan falls back to "as played".
    p.count = -5;
    p.snippets = -1;
    p.dropped = 3;
    EXPECT_EQ(texts(p), juce::StringArray("as played"));

    // 99 segments read as 16: the order lists the first sixteen segments' snippets.
    p = plainPlan(16);
    p.count = 99;
    p.shuffled = true;
    // Source 15 − i prints as 16 − i, so the ninth name, at i = 8, is 8 and the ellipsis follows
    // it.
    for (size_t i = 0; i < 16; ++i)
        p.segments[i] = segment(15 - static_cast<int>(i));
    EXPECT_EQ(texts(p)[0], utf8("order 16\xe2\x80\x93" "15\xe2\x80\x93" "14\xe2\x80\x93" "13\xe2\x80\x93"
                                "12\xe2\x80\x93" "11\xe2\x80\x93" "10\xe2\x80\x93" "9\xe2\x80\x93" "8\xe2\x80\xa6"));
}

class TranscriptBand : public EditorTest
{
protected:
    // Stores a plan under its number without raising answerCount; the tests set that themselves to
    // decide which answers the band shows. Answer 3 alone drops a snippet, which gives the fading
    // test a drop chip on its newest line.
    void answer(int64_t number)
    {
        auto plan = plainPlan(3);
        plan.answer = number;
        if (number == 3)
            plan.dropped = 2;
        processor().transcript.write(number, plan);
    }
    // The strongest contrast of a line's label against the hood: it follows the line's alpha.
    static float labelContrast(const juce::Image& image, int line)
    {
        // The reference pixel lies on the bare hood below the three lines. Taking the absolute
        // difference lets the same measure work for light text on dark and dark on light.
        const auto panel = image.getPixelAt(560, 470).getPerceivedBrightness();
        float most = 0.0f;
        for (int y = 396 + 22 * line; y < 410 + 22 * line; ++y)
            for (int x = 552; x < 620; ++x)
                most = std::max(most, std::abs(image.getPixelAt(x, y).getPerceivedBrightness() - panel));
        return most;
    }
};

TEST_F(TranscriptBand, SaysNothingYetThenTheLatestRepliesFading)
{
    processor().look = 0;
    reopen();
    editor->setHoodOpen(true);
    auto image = cskl::test::snapshot(*editor);
    cskl::test::savePng(image, "wendraxa-transcript-empty");
    const auto& p = wnd::theme::palette(0);
    EXPECT_GT(labelContrast(image, 0), 0.2f); // "nothing said yet"
    // Exactly zero, not merely small: an unused line must leave the flat panel untouched.
    EXPECT_EQ(labelContrast(image, 1), 0.0f);
    EXPECT_EQ(labelContrast(image, 2), 0.0f);
    (void) p;

    // A first tick settles the window, so the repaints counted from here on come from the answers
    // alone.
    editor->tick();
    const int repaints = editor->transcriptRepaints;
    for (int64_t n = 1; n <= 3; ++n)
        answer(n); // one answer of three voices: three answer numbers
    // The count jumps from 0 to 3 between two ticks. That must cost one repaint, not three, and
    // the next tick with an unchanged count must cost none.
    processor().answerCount = 3;
    editor->tick();
    EXPECT_EQ(editor->transcriptRepaints, repaints + 1);
    editor->tick();
    EXPECT_EQ(editor->transcriptRepaints, repaints + 1);

    for (int look = 0; look < 3; ++look)
    {
        SCOPED_TRACE(look);
        processor().look = look;
        reopen();
        image = cskl::test::snapshot(*editor);
        cskl::test::savePng(image, "wendraxa-transcript-answers-look" + juce::String(look));
        const float newest = labelContrast(image, 0);
        EXPECT_GT(newest, 0.4f);
        // Compared with the newest line instead of a fixed value, because the label's full
        // contrast differs from look to look while the fading steps stay at 0.6 and 0.4.
        EXPECT_NEAR(labelContrast(image, 1) / newest, 0.6f, 0.1f);
        EXPECT_NEAR(labelContrast(image, 2) / newest, 0.4f, 0.1f);
        // The newest line's drop chip is outlined in the shuffle colour.
        EXPECT_GT(uitest::countNear(image, {630, 394, 90, 19}, wnd::theme::colour::shuffle, 20), 10);
    }
}

// The order chip names the first nine snippets and ends in "…" whenever any is left out: none up
// to nine, and from the tenth on, read from the chip and from the glyphs the window paints.
TEST_F(TranscriptBand, TheOrderChipNamesNineSnippetsAndMarksAnyLeftOut)
{
    const auto dash = utf8("\xe2\x80\x93");
    const auto more = utf8("\xe2\x80\xa6");
    const juce::String nine = "order 1" + dash + "2" + dash + "3" + dash + "4" + dash + "5" + dash + "6" + dash + "7"
                              + dash + "8" + dash + "9";
    struct Case
    {
        int snippets;
        juce::String text;
    };
    const Case cases[] = {
        {8, "order 1" + dash + "2" + dash + "3" + dash + "4" + dash + "5" + dash + "6" + dash + "7" + dash + "8"},
        {9, nine},
        {10, nine + more},
        {11, nine + more},
        {16, nine + more},
    };
    editor->setHoodOpen(true);
    int64_t number = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.snippets << " snippets");
        auto plan = plainPlan(c.snippets);
        plan.shuffled = true;
        // Each case gets the next answer number, so its plan always becomes the newest line and
        // the earlier cases move down.
        plan.answer = ++number;
        EXPECT_EQ(texts(plan).joinIntoString(" | "), c.text);

        processor().transcript.write(number, plan);
        processor().answerCount = number;
        // The glyphs of the newest line's chips, in the order they were drawn.
        std::vector<int> drawn;
        for (const auto& glyph : wnd::test::drawnGlyphs(*editor))
            if (glyph.at.x >= 630.0f && glyph.at.y > 394.0f && glyph.at.y < 413.0f)
                drawn.push_back(glyph.number);
        std::vector<int> wanted;
        // Only glyph numbers are compared, so the position is irrelevant. The box is made very
        // wide so that the text has ample room.
        const auto whole = wnd::test::TextPlace::centredInBox({0.0f, 0.0f, 4000.0f, 19.0f});
        for (const auto& glyph : wnd::test::glyphsOf(c.text, editor->fonts->label, whole))
            wanted.push_back(glyph.number);
        EXPECT_EQ(drawn, wanted) << "the window draws another text than " << c.text;
    }
}

// The band lists the newest answers first, and a point resolves to an answer number, with 0 for no
// line. Twelve answers are written so that the ring has already overwritten its oldest ones.
TEST_F(TranscriptBand, ALineAtAPointIsItsAnswerWhileTheRingHoldsIt)
{
    editor->setHoodOpen(true);
    for (int64_t n = 1; n <= 12; ++n)
        answer(n);
    processor().answerCount = 12;
    struct Case
    {
        int x, y;
        int64_t expected;
    };
    // The pairs sit on both sides of each edge. The lines cover y 393–414, 415–436 and 437–458,
    // and x runs from 552 to 1168, both ends included.
    for (const auto& c : {Case{700, 393, 12}, Case{700, 414, 12}, Case{700, 415, 11}, Case{552, 436, 11},
                          Case{1168, 437, 10}, Case{700, 458, 10}, Case{700, 459, 0}, Case{700, 392, 0},
                          Case{551, 400, 0}, Case{1169, 400, 0}})
    {
        SCOPED_TRACE(juce::String(c.x) + "," + juce::String(c.y));
        EXPECT_EQ(editor->transcriptLineAt({c.x, c.y}), c.expected);
    }

    // Answer 4 took the slot of answer 12: line 0 no longer holds it.
    answer(4);
    EXPECT_EQ(editor->transcriptLineAt({700, 400}), 0);
    EXPECT_EQ(editor->transcriptLineAt({700, 420}), 11);

    processor().answerCount = 1;
    EXPECT_EQ(editor->transcriptLineAt({700, 420}), 0); // no answer 0

    processor().answerCount = 11;
    editor->setHoodOpen(false);
    EXPECT_EQ(editor->transcriptLineAt({700, 420}), 0);
}
} // namespace
