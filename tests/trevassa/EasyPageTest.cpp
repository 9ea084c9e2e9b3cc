// The Easy page and its tape strips: where every control sits, which parameter it drives, the
// shape selector for both tapes, and a picture of the page.
#include "PageRig.h"
#include "WidgetTestSupport.h"

#include "tapedeck/widgets/EasyPage.h"
#include "tapedeck/widgets/Palette.h"
#include "tapedeck/widgets/ProPage.h"

#include <gtest/gtest.h>

namespace
{
using R = juce::Rectangle<int>;
using pagetest::Bounds;

// The processor must be declared before the page: the page is built on its state and has to be
// destroyed first. The size is set in the constructor body, once both exist, so a test finds the
// controls already laid out.
struct EasyRig
{
    explicit EasyRig (int width = 1040, int height = 468) { page.setBounds (0, 0, width, height); }

    pagetest::DefaultProcessor defaults;
    EasyPage page { defaults.state(), defaults.processor.easyRefs };
};

// A click on the stacked shape selector's row for the shape (rows start 18 pixels down).
void clickShapeRow (ShapeSelector& selector, int shape)
{
    // At full size the selector is 106 high, so a row is (106 - 18) / 3 = 29.3 pixels and shape 1
    // is clicked at 18 + 29.3 * 1.5 = 62, the middle of its row. Shapes count from 0 to 2. The
    // handler is called directly, so no window is needed.
    const float row = ((float) selector.getHeight() - 18.0f) / 3.0f;
    const juce::Point<float> at { (float) selector.getWidth() / 2.0f, 18.0f + row * ((float) shape + 0.5f) };
    selector.mouseDown (widgettest::mouseAt (selector, at));
}
} // namespace

TEST (EasyPage, PageAndStripLayoutAtFullSize)
{
    EasyRig rig;
    auto& p = rig.page;
    // Bounds are relative to the parent. The right strip starts at 1040 - 14 - 270 = 756, and the
    // centre column runs from 310 to 730, which the three bottom knobs of 105 each end on exactly.
    std::vector<Bounds> table {
        { "Tape L strip", &p.tapeL, { 14, 14, 270, 440 } },
        { "Tape R strip", &p.tapeR, { 756, 14, 270, 440 } },
        { "delay knob", &p.delayKnob, { 351, 56, 128, 170 } },
        { "triple knob", &p.tripleKnob, { 520, 56, 210, 198 } },
        { "head display", &p.offsetDisplay, { 310, 262, 420, 70 } },
        { "shape selector", &p.shapeSelector, { 312, 340, 101, 106 } },
        { "offset knob", &p.offsetKnob, { 415, 338, 105, 110 } },
        { "dry knob", &p.dryKnob, { 520, 338, 105, 110 } },
        { "output knob", &p.outputKnob, { 625, 338, 105, 110 } },
    };

    // Both strips are held to the same numbers, since these are positions inside the strip, not on
    // the page.
    for (auto* strip : { &p.tapeL, &p.tapeR })
    {
        table.push_back ({ "reel", &strip->reel, { 12, 44, 246, 136 } });
        table.push_back ({ "drive", strip->knobs[0], { 12, 192, 82, 132 } });
        table.push_back ({ "level", strip->knobs[1], { 94, 192, 82, 132 } });
        table.push_back ({ "pan", strip->knobs[2], { 176, 192, 82, 132 } });
        table.push_back ({ "phase", &strip->phaseButton, { 30, 336, 110, 30 } });
        table.push_back ({ "mute", &strip->muteButton, { 150, 336, 90, 30 } });
    }

    pagetest::expectBounds (table);
}

TEST (EasyPage, ANarrowPageLeavesNoCentreColumn)
{
    // The strips, margins and gaps take 620 pixels, and the column gets the rest: 700 leaves 80,
    // and 1040 leaves the 420 of the full page. 620 and 621 sit on either side of the point where
    // the column vanishes.
    const struct
    {
        int width;
        int columnWidth; // of the head display, which spans the centre column
    } cases[] = { { 620, 0 }, { 621, 1 }, { 700, 80 } };

    for (const auto& c : cases)
    {
        EasyRig rig (c.width, 468);
        auto& p = rig.page;
        EXPECT_EQ (p.tapeL.getBounds(), R (14, 14, 270, 440)) << c.width;
        EXPECT_EQ (p.tapeR.getBounds(), R (c.width - 284, 14, 270, 440)) << c.width;
        EXPECT_EQ (p.offsetDisplay.getWidth(), c.columnWidth) << c.width;
        // The delay knob has a fixed size and is not squeezed with the column, which is why it is
        // missing from the zero-width list below.
        EXPECT_EQ (p.delayKnob.getBounds().getWidth(), 128) << c.width;
        EXPECT_EQ (p.delayKnob.getBounds().getHeight(), 170) << c.width;

        if (c.columnWidth == 0)
        {
            for (auto* control : std::initializer_list<juce::Component*> { &p.tripleKnob, &p.offsetDisplay, &p.shapeSelector,
                                                                           &p.offsetKnob, &p.dryKnob, &p.outputKnob })
                EXPECT_EQ (control->getWidth(), 0) << control->getBounds().toString();
        }
    }
}

TEST (EasyPage, ALowStripCentresItsButtonsOnWhatIsLeft)
{
    pagetest::DefaultProcessor defaults;
    EasyDeck strip (defaults.state(), 'l', palette::accentL, "TAPE L", "Left", "hint");

    // At height 30 the strip is used up before the reel, so reel and knobs collapse to no height
    // at its lower edge, y = 30. The buttons keep their 30 pixels and are centred on that edge: 30
    // - 15 = 15.
    const struct
    {
        int height;
        R reel, firstKnob, phase;
    } cases[] = {
        { 440, { 12, 44, 246, 136 }, { 12, 192, 82, 132 }, { 30, 336, 110, 30 } },
        { 340, { 12, 44, 246, 136 }, { 12, 192, 82, 132 }, { 30, 323, 110, 30 } }, // 16 left: gap 12, then 4 of the 30
        { 30, { 12, 30, 246, 0 }, { 12, 30, 82, 0 }, { 30, 15, 110, 30 } },
    };

    for (const auto& c : cases)
    {
        strip.setBounds (0, 0, 270, c.height);
        EXPECT_EQ (strip.reel.getBounds(), c.reel) << c.height;
        EXPECT_EQ (strip.knobs[0]->getBounds(), c.firstKnob) << c.height;
        EXPECT_EQ (strip.phaseButton.getBounds(), c.phase) << c.height;
        // Mute shares the phase button's row, so its top and height are taken from the expected
        // phase bounds and only x and width differ.
        EXPECT_EQ (strip.muteButton.getBounds(), c.phase.withX (150).withWidth (90)) << c.height;
    }
}

TEST (EasyPage, NoControlOverlapsAnother)
{
    EasyRig rig;
    // The strips are passed beside the page because their controls are children of the strips, not
    // of the page.
    pagetest::expectNoOverlaps ({ &rig.page, &rig.page.tapeL, &rig.page.tapeR });
}

TEST (EasyPage, CentreKnobsDriveTheEasyAndSharedParameters)
{
    EasyRig rig;
    auto& p = rig.page;
    const struct
    {
        Knob* knob;
        const char* id;
        float value;
    } rows[] = { { &p.delayKnob, "varispeed", 27.5f }, { &p.offsetKnob, "offset", 65.0f },
                 { &p.dryKnob, "s_level", -9.0f }, { &p.outputKnob, "output", -3.0f } };

    for (const auto& row : rows)
    {
        // The value is set on the parameter and read from the slider, so this checks the direction
        // from host to knob. The dry knob has no parameter of its own but shows the signal deck's
        // level, s_level.
        rig.defaults.set (row.id, row.value);
        EXPECT_NEAR (row.knob->slider.getValue(), row.value, 0.01) << row.id;
    }

    EXPECT_EQ (p.offsetKnob.slider.getTooltip(), "How differently Tape R runs: later and with a faster wobble than Tape L");
    EXPECT_EQ (p.dryKnob.slider.getTooltip(), "Level of the dry signal in the centre");
}

TEST (EasyPage, StripControlsAreTheProPageControlsOfTheSameParameters)
{
    // Both pages are attached to one state, so a control moved on Easy can reach its Pro twin only
    // through a parameter they share. The processor comes first as it must outlive both pages.
    pagetest::DefaultProcessor defaults;
    EasyPage easy (defaults.state(), defaults.processor.easyRefs);
    ProPage pro (defaults.state());

    // Knobs: Easy drive, level, pan against the Pro strip's bottom row drive (0), level (3), pan (4).
    const struct
    {
        Knob* easyKnob;
        Knob* proKnob;
        float value;
    } knobs[] = { { easy.tapeL.knobs[0], pro.tapeL.bottomKnobs[0], 37.0f }, { easy.tapeL.knobs[1], pro.tapeL.bottomKnobs[3], -6.0f },
                  { easy.tapeL.knobs[2], pro.tapeL.bottomKnobs[4], -40.0f }, { easy.tapeR.knobs[0], pro.tapeR.bottomKnobs[0], 64.0f },
                  { easy.tapeR.knobs[1], pro.tapeR.bottomKnobs[3], -18.0f }, { easy.tapeR.knobs[2], pro.tapeR.bottomKnobs[4], 25.0f } };

    for (const auto& row : knobs)
    {
        // The synchronous notification runs the slider's listeners before setValue returns, so the
        // Pro knob can be read straight away. Every row has a value of its own, so knobs wired to
        // the wrong tape or parameter would not match by chance.
        row.easyKnob->slider.setValue (row.value, juce::sendNotificationSync);
        EXPECT_NEAR (row.proKnob->slider.getValue(), row.value, 0.01);
    }

    const struct
    {
        juce::Button* easyButton;
        juce::Button* proButton;
        const char* id;
    } buttons[] = { { &easy.tapeL.phaseButton, &pro.tapeL.phaseButton, "l_invert" },
                    { &easy.tapeL.muteButton, &pro.tapeL.muteButton, "l_mute" },
                    { &easy.tapeR.phaseButton, &pro.tapeR.phaseButton, "r_invert" },
                    { &easy.tapeR.muteButton, &pro.tapeR.muteButton, "r_mute" } };

    for (const auto& row : buttons)
    {
        // The Easy click switches the named parameter on; the Pro button showing it afterwards
        // proves that both follow the same one.
        pagetest::expectClickSwitchesOnInOneGesture (defaults, *row.easyButton, row.id);
        EXPECT_TRUE (row.proButton->getToggleState()) << row.id;
    }
}

TEST (EasyPage, TheShapeSelectorSetsBothTapes)
{
    EasyRig rig;
    auto& selector = rig.page.shapeSelector;

    clickShapeRow (selector, 1);
    EXPECT_FLOAT_EQ (rig.defaults.value ("l_shape"), 1.0f);
    EXPECT_FLOAT_EQ (rig.defaults.value ("r_shape"), 1.0f);

    // Shapes set apart on the Pro page: the selector shows Tape L's, and clicking it brings
    // Tape R along without touching Tape L.
    rig.defaults.set ("r_shape", 2.0f);
    // The listener is attached after the first click, so it counts only what the next one does.
    // That click lands on shape 1, which Tape L already has: a selector that ignored clicks on the
    // shape it shows would leave Tape R at 2, and one that wrote both tapes blindly would open a
    // gesture on Tape L.
    widgettest::HostView tapeL (rig.defaults.parameter ("l_shape"));
    clickShapeRow (selector, 1);
    EXPECT_FLOAT_EQ (rig.defaults.value ("r_shape"), 1.0f);
    EXPECT_EQ (tapeL.begins, 0);
    EXPECT_TRUE (tapeL.values.empty());
}

TEST (EasyPage, PaintsThePageWithItsHints)
{
    EasyRig rig;
    const pagetest::PaintedPage painted (rig.page, "easy_page");
    const auto& image = painted.image;

    // The centre panel (298, 14, 444, 440): its band in the Movement colour, its body cream.
    EXPECT_TRUE (widgettest::pixelNear (image, 300, 30, palette::accentM));
    // The panel spans x from 298 to 742, so 300 and 740 lie two pixels inside its edges and show
    // that the band reaches across the full width.
    EXPECT_TRUE (widgettest::pixelNear (image, 740, 30, palette::accentM));
    EXPECT_TRUE (widgettest::pixelNear (image, 304, 250, palette::panel));
    EXPECT_FALSE (widgettest::pixelNear (image, 290, 250, palette::panel)); // the gap to the Tape L strip

    // Each strip's hint is written in its rectangle (16, 400, 238, 36), nowhere below the knobs else.
    for (int stripX : { 14, 756 })
    {
        // The colour tolerance and the low count of 20 allow for smoothed text, whose pixels are
        // only partly ink. The second rectangle covers strip rows 370 to 400, between the buttons,
        // which end at 366, and the hint, so a hint drawn too high is caught.
        EXPECT_GT (widgettest::countNear (image, { stripX + 16, 14 + 400, 238, 36 }, palette::inkSoft, 40), 20);
        EXPECT_EQ (widgettest::countNear (image, { stripX + 16, 14 + 370, 238, 30 }, palette::inkSoft, 40), 0);
    }
}
