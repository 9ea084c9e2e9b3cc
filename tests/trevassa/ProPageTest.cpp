// The Pro page and its deck strips: where every control sits, which parameter it drives, and a
// picture of the page.
#include "PageRig.h"
#include "WidgetTestSupport.h"

#include "tapedeck/widgets/DeckPanel.h"
#include "tapedeck/widgets/Palette.h"
#include "tapedeck/widgets/ProPage.h"

#include <gtest/gtest.h>

namespace
{
using R = juce::Rectangle<int>;
using pagetest::Bounds;
using pagetest::expectBounds;

struct ProRig
{
    ProRig() { page.setBounds (0, 0, 1040, 468); }

    pagetest::DefaultProcessor defaults;
    ProPage page { defaults.state() };
};

struct StripRig
{
    explicit StripRig (int width = 380, int height = 440) { strip.setBounds (0, 0, width, height); }

    pagetest::DefaultProcessor defaults;
    DeckPanel strip { defaults.state(), 'l', palette::accentL, "TAPE L", "Left input" };
};

// The darkest pixel of a row segment: the separator lines are faint ink on the cream panel.
int darkestRed (const juce::Image& image, int y, int fromX, int toX)
{
    int darkest = 255;
    for (int x = fromX; x < toX; ++x)
        darkest = juce::jmin (darkest, (int) image.getPixelAt (x, y).getRed());
    return darkest;
}
} // namespace

TEST (ProPage, PageLayoutAtFullSize)
{
    ProRig rig;
    auto& p = rig.page;
    expectBounds ({
        { "Tape L strip", &p.tapeL, { 14, 14, 380, 440 } },
        { "Tape R strip", &p.tapeR, { 646, 14, 380, 440 } },
        { "signal drive", &p.driveKnob, { 420, 106, 100, 104 } },
        { "signal level", &p.levelKnob, { 520, 106, 100, 104 } },
        { "signal phase", &p.phaseButton, { 420, 220, 110, 30 } },
        { "signal mute", &p.muteButton, { 536, 220, 84, 30 } },
        { "output", &p.outputKnob, { 472, 278, 96, 110 } },
    });
}

TEST (ProPage, StripLayoutAtFullSize)
{
    ProRig rig;
    for (auto* strip : { &rig.page.tapeL, &rig.page.tapeR })
    {
        std::vector<Bounds> table { { "reel", &strip->reel, { 12, 44, 356, 112 } },
                                    { "phase", &strip->phaseButton, { 12, 387, 110, 30 } },
                                    { "mute", &strip->muteButton, { 132, 387, 90, 30 } },
                                    { "shape", &strip->shapeSelector, { 242, 387, 126, 30 } } };
        for (int i = 0; i < 5; ++i)
        {
            table.push_back ({ "top row knob", strip->topKnobs[i], { 12 + 71 * i, 164, 71, 104 } });
            table.push_back ({ "bottom row knob", strip->bottomKnobs[i], { 12 + 71 * i, 276, 71, 104 } });
        }
        expectBounds (table);
    }
}

TEST (ProPage, StripLayoutWhenShortOfRoom)
{
    {
        // Narrower than 25 pixels: nothing has width.
        StripRig rig (24, 440);
        for (auto* child : rig.strip.getChildren())
            EXPECT_EQ (child->getWidth(), 0) << child->getBounds().toString();
        EXPECT_EQ (rig.strip.shapeSelector.getX(), 12);
    }
    {
        // Lower than 44 pixels: the reel and the knob rows have no height and the 30-pixel button
        // row starts 15 pixels above the bottom edge.
        StripRig rig (380, 40);
        EXPECT_EQ (rig.strip.reel.getBounds(), R (12, 40, 356, 0));
        for (int i = 0; i < 5; ++i)
        {
            EXPECT_EQ (rig.strip.topKnobs[i]->getHeight(), 0);
            EXPECT_EQ (rig.strip.bottomKnobs[i]->getHeight(), 0);
        }
        EXPECT_EQ (rig.strip.phaseButton.getBounds(), R (12, 25, 110, 30));
        EXPECT_EQ (rig.strip.shapeSelector.getBounds(), R (242, 25, 126, 30));
    }
    {
        // A 300-pixel strip: the knob rows shorten from the bottom, the buttons follow them.
        StripRig rig (380, 300);
        EXPECT_EQ (rig.strip.topKnobs[0]->getBounds(), R (12, 164, 71, 104));
        EXPECT_EQ (rig.strip.bottomKnobs[0]->getBounds(), R (12, 276, 71, 24));
        EXPECT_EQ (rig.strip.muteButton.getBounds(), R (132, 285, 90, 30));
    }
}

TEST (ProPage, NoControlOverlapsAnother)
{
    ProRig rig;
    pagetest::expectNoOverlaps ({ &rig.page, &rig.page.tapeL, &rig.page.tapeR });
}

TEST (ProPage, EachControlDrivesItsParameter)
{
    ProRig rig;
    auto& p = rig.page;

    // A distinctive value per parameter shows on the knob bound to it.
    struct KnobRow
    {
        Knob* knob;
        juce::String id;
        float value;
    };
    std::vector<KnobRow> knobs { { &p.driveKnob, "s_drive", 33.0f }, { &p.levelKnob, "s_level", -7.5f },
                                 { &p.outputKnob, "output", 4.5f } };
    const char* const top[] = { "delay", "rate", "depth", "wow", "flutter" };
    const char* const bottom[] = { "drive", "lowcut", "highcut", "level", "pan" };
    const float topValues[] = { 42.0f, 1.5f, 6.0f, 11.0f, 22.0f };
    const float bottomValues[] = { 55.0f, 150.0f, 9000.0f, -13.0f, 20.0f };
    for (auto* strip : { &p.tapeL, &p.tapeR })
    {
        const auto letter = juce::String (strip == &p.tapeL ? "l_" : "r_");
        const float shift = strip == &p.tapeR ? 10.0f : 0.0f; // Tape R's values differ from Tape L's
        for (int i = 0; i < 5; ++i)
        {
            knobs.push_back ({ strip->topKnobs[i], letter + top[i], topValues[i] + shift / (i == 1 ? 10.0f : 1.0f) });
            knobs.push_back ({ strip->bottomKnobs[i], letter + bottom[i], bottomValues[i] + shift });
        }
    }

    for (const auto& row : knobs)
        rig.defaults.set (row.id, row.value);
    for (const auto& row : knobs)
        EXPECT_NEAR (row.knob->slider.getValue(), row.value, 0.01) << row.id;

    // Buttons: clicking toggles their own parameter only.
    struct ButtonRow
    {
        juce::Button* button;
        const char* id;
    };
    const ButtonRow buttons[] = { { &p.phaseButton, "s_invert" }, { &p.muteButton, "s_mute" },
                                  { &p.tapeL.phaseButton, "l_invert" }, { &p.tapeL.muteButton, "l_mute" },
                                  { &p.tapeR.phaseButton, "r_invert" }, { &p.tapeR.muteButton, "r_mute" } };
    for (const auto& row : buttons)
        pagetest::expectClickSwitchesOnInOneGesture (rig.defaults, *row.button, row.id);
    for (const auto* id : { "s_invert", "s_mute", "l_invert", "l_mute", "r_invert", "r_mute" })
        EXPECT_FLOAT_EQ (rig.defaults.value (id), 1.0f) << id;

    // The strips' shape selectors drive their own deck's shape.
    p.tapeR.shapeSelector.mouseDown (widgettest::mouseAt (p.tapeR.shapeSelector, { 100.0f, 15.0f }));
    EXPECT_FLOAT_EQ (rig.defaults.value ("r_shape"), 2.0f);
    EXPECT_FLOAT_EQ (rig.defaults.value ("l_shape"), 0.0f);
}

TEST (ProPage, PaintsThePageWithItsSeparatorsAndFooter)
{
    ProRig rig;
    const pagetest::PaintedPage painted (rig.page, "pro_page");
    const auto& image = painted.image;

    // The centre panel's separator at y 264, below the signal buttons; the strips' at y 14 + 272.
    const int panelRed = palette::panel.getRed();
    EXPECT_LT (darkestRed (image, 264, 430, 610), panelRed - 8);
    EXPECT_EQ (darkestRed (image, 262, 430, 610), panelRed);
    EXPECT_LT (darkestRed (image, 14 + 272, 30, 380), panelRed - 8);
    EXPECT_EQ (darkestRed (image, 14 + 270, 30, 380), panelRed);

    // The footer text sits in (408, 414, 224, 40), below the output knob.
    EXPECT_GT (widgettest::countNear (image, { 408, 414, 224, 40 }, palette::inkSoft, 40), 20);

    // The voice legend: L, S and R chips in the centre panel's first row (y 80).
    EXPECT_TRUE (widgettest::pixelNear (image, 408 + 22 + 12 - 8, 80, palette::accentL));
    EXPECT_TRUE (widgettest::pixelNear (image, 408 + 22 + 90 - 8, 80, palette::accentM));
    EXPECT_TRUE (widgettest::pixelNear (image, 408 + 22 + 180 - 12 + 8, 80, palette::accentR));
}
