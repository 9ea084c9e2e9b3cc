// The transformation rows of the hood: fading after mute and solo, the chips' places, the drawing.
#include "EditorRig.h"

#include "wendraxa/editor/Palette.h"
#include "wendraxa/editor/TipTag.h"
#include "wendraxa/editor/TransformRow.h"

namespace
{
using wnd::test::EditorTest;

// Opens each test with the hood already open: the flag is set on the processor before reopen(), so
// the new editor starts out with its rows showing. The tests then change mute and solo, either by
// pressing a toggle or directly on the processor, and read the effect from the alphas after a
// tick.
class TransformRows : public EditorTest
{
protected:
    TransformRows()
    {
        processor().hoodOpen = true;
        reopen();
    }
    wnd::ui::TransformRow& row(int k) { return *editor->rows[static_cast<size_t>(k)]; }

    // The alphas of the rows' sliders after one tick.
    std::vector<float> alphasAfterTick()
    {
        // Fading is applied by the tick, not by the press, so alphas read without it would still
        // show the previous state.
        editor->tick();
        std::vector<float> alphas;
        for (int k = 0; k < 5; ++k)
        {
            alphas.push_back(row(k).weightSlider.getAlpha());
            // The chips must fade exactly as far as their row's slider, which lets the one
            // returned value stand for the whole row.
            for (auto& chip : row(k).chips)
                EXPECT_EQ(chip->getAlpha(), alphas.back());
            // The two toggles stay at full alpha even in a faded row, so the controls that bring
            // it back remain readable.
            EXPECT_EQ(row(k).muteToggle.getAlpha(), 1.0f);
            EXPECT_EQ(row(k).soloToggle.getAlpha(), 1.0f);
        }
        return alphas;
    }
};

TEST_F(TransformRows, MuteFadesItsRowAloneAndSoloWinsOverMute)
{
    using A = std::vector<float>;
    EXPECT_EQ(alphasAfterTick(), (A{1.0f, 1.0f, 1.0f, 1.0f, 1.0f}));

    // The M toggle of row 2 mutes it.
    auto& mute = row(2).muteToggle;
    mute.mouseDown(uitest::mouseAt(mute, {8.0f, 8.0f}, juce::ModifierKeys::leftButtonModifier));
    EXPECT_TRUE(processor().mute[2].load());
    EXPECT_EQ(alphasAfterTick(), (A{1.0f, 1.0f, 0.4f, 1.0f, 1.0f}));
    EXPECT_FALSE(row(2).active);

    // Row 1 soloed and muted stays, every other row fades.
    mute.mouseDown(uitest::mouseAt(mute, {8.0f, 8.0f}, juce::ModifierKeys::leftButtonModifier));
    // Row 2 has just been unmuted by its second press, so the only mute left is on the row about
    // to be soloed. A solo that merely faded the others without overriding the mute would leave
    // row 1 at 0.4.
    processor().mute[1] = true;
    auto& solo = row(1).soloToggle;
    solo.mouseDown(uitest::mouseAt(solo, {8.0f, 8.0f}, juce::ModifierKeys::leftButtonModifier));
    EXPECT_TRUE(processor().solo[1].load());
    EXPECT_EQ(alphasAfterTick(), (A{0.4f, 1.0f, 0.4f, 0.4f, 0.4f}));

    // Clearing the last solo restores every row that is not muted, at the next refresh.
    solo.mouseDown(uitest::mouseAt(solo, {8.0f, 8.0f}, juce::ModifierKeys::rightButtonModifier));
    EXPECT_FALSE(processor().solo[1].load());
    EXPECT_EQ(row(0).weightSlider.getAlpha(), 0.4f); // not before the refresh
    EXPECT_EQ(alphasAfterTick(), (A{1.0f, 0.4f, 1.0f, 1.0f, 1.0f}));
}

TEST_F(TransformRows, ChipsSitFromX378SizedBySevenUnitsACharacter)
{
    struct Chip
    {
        int x, width;
    };
    // Each width is 7 a character plus 14, and the gap between chips is 5. "order" is 5 × 7 + 14 =
    // 49 wide, so "drop" starts at 378 + 49 + 5 = 432.
    const std::vector<std::vector<Chip>> expected = {
        {{378, 49}, {432, 42}, {479, 56}, {540, 70}}, // order, drop, double, keep 1st
        {{378, 70}, {453, 56}},                       // snippets, phrase
        {{378, 35}, {418, 35}, {458, 35}, {498, 42}}, // 3rd, 5th, 8ve, −8ve
        {{378, 28}, {411, 28}, {444, 42}},            // ½×, 2×, free
        {{378, 56}, {439, 49}},                       // filter, swell
    };
    const char* keys[] = {"shuffle", "reverse", "pitch", "stretch", "shape"};
    for (int k = 0; k < 5; ++k)
    {
        SCOPED_TRACE(keys[k]);
        // Rows are 50 high and stacked without gaps from y 120, so row 4 starts at 320. The bounds
        // of the controls further down are relative to their row, hence the same for all five.
        EXPECT_EQ(editor->rows[static_cast<size_t>(k)]->getBounds(), juce::Rectangle<int>(552, 120 + 50 * k, 616, 50));
        EXPECT_EQ(wnd::tips::tagOf(row(k)), juce::String("row.") + keys[k]);
        EXPECT_EQ(wnd::tips::tagOf(row(k).weightSlider), keys[k]);
        EXPECT_EQ(row(k).weightSlider.labelText, "WEIGHT");
        EXPECT_EQ(row(k).muteToggle.getBounds(), juce::Rectangle<int>(186, 6, 17, 17));
        EXPECT_EQ(row(k).soloToggle.getBounds(), juce::Rectangle<int>(186, 27, 17, 17));
        EXPECT_EQ(row(k).weightSlider.getBounds(), juce::Rectangle<int>(221, 6, 142, 48));
        // An assertion, because the loop below indexes the expected list by the row's own chip
        // count.
        ASSERT_EQ(row(k).chips.size(), expected[static_cast<size_t>(k)].size());
        for (size_t i = 0; i < row(k).chips.size(); ++i)
            EXPECT_EQ(row(k).chips[i]->getBounds(),
                      juce::Rectangle<int>(expected[static_cast<size_t>(k)][i].x, 22, expected[static_cast<size_t>(k)][i].width, 22));
    }
    // The label uses the minus sign U+2212. A hyphen would look much the same and have the same
    // width by the character rule, so the bounds alone would not tell them apart.
    EXPECT_EQ(row(2).chips[3]->chipText, juce::String(juce::CharPointer_UTF8("\xe2\x88\x92" "8ve")));
    EXPECT_EQ(wnd::tips::tagOf(row(0).muteToggle), "mute");
    EXPECT_EQ(wnd::tips::tagOf(row(0).soloToggle), "solo");
}

TEST_F(TransformRows, TheFiveRowsInEveryLookWithOneMutedAndItsStripeFaded)
{
    processor().mute[2] = true;
    processor().parameters.getParameter("shuffleDrop")->setValueNotifyingHost(1.0f);
    // Lets any messages queued by the parameter change arrive before the tick refreshes the rows.
    uitest::pumpMessages();
    editor->tick();
    const char* looks[] = {"ink", "glass", "signal"};
    for (int look = 0; look < 3; ++look)
    {
        // The look is switched through a property on the open editor, without reopening it, so the
        // drawing has to pick up its palette at paint time.
        editor->getProperties().set("wndLook", look);
        const auto& p = wnd::theme::palette(look);
        const juce::Rectangle<int> area(552, 120, 616, 250);
        // Clipping moves the origin to the top left of row 0. The stripe of row k is then probed
        // at x 2 and half its height: row 2 at y 125, which is y 245 in the window.
        auto image = cskl::test::snapshot(*editor).getClippedImage(area);
        cskl::test::savePng(image, juce::String("wendraxa-rows-") + looks[look]);
        // Stripes: full colour, except the muted pitch row, blended at 0.4 over the panel.
        for (int k = 0; k < 5; ++k)
        {
            const auto colour = wnd::ui::TransformRow::colourOf(k);
            // A value of 0.4 lies two fifths of the way from the panel to the stripe's colour, the
            // same share as the faded row's alpha.
            const auto expected = k == 2 ? p.panel.interpolatedWith(colour, 0.4f) : colour;
            EXPECT_TRUE(uitest::pixelNear(image, 2, 50 * k + 25, expected, 6)) << look << " row " << k;
        }
    }
}
} // namespace
