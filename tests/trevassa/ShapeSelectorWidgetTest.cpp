// The shape selector: which clicks change which shape parameter, and how it draws the choice.
#include "WidgetTestSupport.h"

#include "support/Snapshot.h"
#include "tapedeck/widgets/ColourShades.h"
#include "tapedeck/widgets/Palette.h"
#include "tapedeck/widgets/ShapeNames.h"
#include "tapedeck/widgets/ShapeSelector.h"

#include <gtest/gtest.h>

#include <optional>

using widgettest::mouseAt;

namespace
{
// Joins a selector to a parameter host and watches both shape parameters, so a test can click,
// read the resulting shapes and count the gestures the host received.
struct SelectorRig
{
    SelectorRig (bool stacked, bool twoParameters, int width, int height, int shapeL = 0, int shapeR = 0)
    {
        // The starting shapes are set before the views are attached, so the views do not count
        // this setup as edits.
        setShape ("l_shape", shapeL);
        setShape ("r_shape", shapeR);
        selector.emplace (host.parameter ("l_shape"), palette::accentM, stacked,
                          twoParameters ? &host.parameter ("r_shape") : nullptr);
        selector->setSize (width, height);
        viewL.emplace (host.parameter ("l_shape"));
        viewR.emplace (host.parameter ("r_shape"));
    }

    void setShape (const juce::String& id, int shape)
    {
        // The parameter takes a value from 0 to 1, so the shape number is converted from its real
        // range first.
        auto& parameter = host.parameter (id);
        parameter.setValueNotifyingHost (parameter.convertTo0to1 ((float) shape));
    }

    // Only the press is sent, with no release, so the choice has to be made in mouseDown.
    void click (float x, float y) { selector->mouseDown (mouseAt (*selector, { x, y })); }
    int shape (const juce::String& id) { return juce::roundToInt (host.realValue (id)); }

    // Declared first so that it is destroyed last: the selector and the views refer to its
    // parameters.
    widgettest::ParameterHost host;
    std::optional<ShapeSelector> selector;
    std::optional<widgettest::HostView> viewL, viewR;
};

// A click at x, the shapes before and after it, and the number of gestures expected on each
// parameter.
struct ClickCase
{
    const char* what;
    bool twoParameters;
    int shapeL, shapeR;
    float x; // in a 126 x 30 bar: segments of 42 pixels
    int expectedL, expectedR;
    int gesturesL, gesturesR;
};
} // namespace

TEST (ShapeSelectorWidget, ClicksSetExactlyTheShapesThatDiffer)
{
    // The segment is x divided by 42, rounded down: 42.0 falls in segment 1, 41.9 in segment 0,
    // and 126 is past the end. A parameter that already has the clicked shape gets no gesture, so
    // the host records no empty edit.
    const ClickCase cases[] = {
        { "one parameter, another shape", false, 0, 0, 100.0f, 2, 0, 1, 0 },
        { "one parameter, the selected shape", false, 1, 0, 60.0f, 1, 0, 0, 0 },
        { "two parameters, both change", true, 0, 0, 60.0f, 1, 1, 1, 1 },
        { "two parameters, only the second differs", true, 1, 2, 60.0f, 1, 1, 0, 1 },
        { "two parameters, only the first differs", true, 0, 2, 100.0f, 2, 2, 1, 0 },
        { "two parameters, both already there", true, 2, 2, 125.0f, 2, 2, 0, 0 },
        { "left edge of the middle segment", true, 0, 0, 42.0f, 1, 1, 1, 1 },
        { "just left of it", true, 1, 1, 41.9f, 0, 0, 1, 1 },
        { "outside, right of the bar", true, 0, 0, 126.0f, 0, 0, 0, 0 },
    };
    for (const auto& c : cases)
    {
        SelectorRig rig (false, c.twoParameters, 126, 30, c.shapeL, c.shapeR);
        rig.click (c.x, 15.0f);

        EXPECT_EQ (rig.shape ("l_shape"), c.expectedL) << c.what;
        EXPECT_EQ (rig.shape ("r_shape"), c.expectedR) << c.what;
        // Both views are checked even with one parameter, which proves that such a selector leaves
        // r_shape alone.
        for (const auto& [view, gestures] : { std::pair { &*rig.viewL, c.gesturesL }, std::pair { &*rig.viewR, c.gesturesR } })
        {
            EXPECT_EQ (view->begins, gestures) << c.what;
            EXPECT_EQ (view->ends, gestures) << c.what;
            EXPECT_EQ ((int) view->values.size(), gestures) << c.what; // one change per gesture
            EXPECT_EQ (view->changesOutsideGesture, 0) << c.what;
        }
    }
}

TEST (ShapeSelectorWidget, StackedRowsSitBelowTheTitle)
{
    // 101 x 106 as on the Easy page: title 18, rows of 88 / 3 with 2 pixels of air above and below;
    // -1: no segment there, the shapes stay on Triangle.
    const std::pair<float, int> clicks[] = { { 10.0f, -1 }, { 19.0f, -1 }, { 21.0f, 0 }, { 55.0f, 1 }, { 80.0f, 2 }, { 105.0f, -1 } };
    // The rows begin at 18, 47.3 and 76.7. With the air taken off they accept roughly 20 to 45, 49
    // to 75 and 79 to 104, so 19 and 105 fall in the gaps at the ends.
    for (const auto& [y, segment] : clicks)
    {
        SelectorRig rig (true, true, 101, 106, 0, 0);
        // Starting from the middle shape lets a click that wrongly reaches the first or last row
        // show up as a change.
        rig.setShape ("l_shape", 1);
        rig.setShape ("r_shape", 1);
        rig.click (50.0f, y);

        const int expected = segment < 0 ? 1 : segment;
        EXPECT_EQ (rig.shape ("l_shape"), expected) << y;
        EXPECT_EQ (rig.shape ("r_shape"), expected) << y;
    }
}

TEST (ShapeSelectorWidget, AStackedSelectorShorterThanItsTitleIgnoresClicks)
{
    // At 16 pixels the 18-pixel title leaves no height for rows, so no click may select anything,
    // yet the widget still has to draw.
    SelectorRig rig (true, true, 101, 16, 0, 0);
    for (const float y : { 0.0f, 8.0f, 15.0f })
        rig.click (50.0f, y);
    EXPECT_EQ (rig.viewL->begins + rig.viewR->begins, 0);
    EXPECT_GT (cskl::test::paintedFraction (cskl::test::snapshot (*rig.selector)), 0.0);
}

TEST (ShapeSelectorWidget, BarWavesAreTwentyFourPixelsWideInFortyTwoPixelSegments)
{
    SelectorRig rig (false, false, 126, 30, 0);
    const auto image = cskl::test::snapshot (*rig.selector);
    cskl::test::savePng (image, "shape_selector_bar");

    for (int segment = 1; segment < 3; ++segment) // the two that are not selected, in inkSoft
    {
        int first = -1, last = -1;
        // Scans the segment one pixel column at a time and keeps the first and last columns that
        // contain the wave's colour.
        for (int x = segment * 42; x < segment * 42 + 42; ++x)
            if (widgettest::countNear (image, { x, 3, 1, 24 }, palette::inkSoft, 40) > 0)
            {
                first = first < 0 ? x : first;
                last = x;
            }
        // Wave from x + 9 to x + 33, widened by the 1.8-pixel round-capped stroke.
        EXPECT_NEAR (first, segment * 42 + 9, 1) << segment;
        // A 24-pixel wave centred in 42 pixels leaves 9 on each side: segment 1 runs from 51 to
        // 75. The tolerance of one pixel takes up the stroke's width.
        EXPECT_NEAR (last, segment * 42 + 33, 1) << segment;
    }
}

TEST (ShapeSelectorWidget, TheSelectionFollowsTheFirstParameterFromTheHost)
{
    SelectorRig rig (false, true, 126, 30, 0, 0);
    const auto selectedWave = towardWhite (palette::accentM, 0.625f);
    auto highlighted = [&] (const juce::Image& image, int segment)
    {
        // Five pixels into the segment lies left of the wave, so that pixel shows the background
        // alone. The second check wants the lighter wave colour, so a highlight without its wave
        // does not pass.
        return widgettest::pixelNear (image, segment * 42 + 5, 15, palette::header, 4)
               && widgettest::countNear (image, { segment * 42 + 8, 4, 26, 22 }, selectedWave, 30) > 10;
    };

    EXPECT_TRUE (highlighted (cskl::test::snapshot (*rig.selector), 0));

    // The change comes from the host with no click, so the selector has to pick it up from the
    // parameter.
    rig.setShape ("l_shape", 2);
    const auto afterHost = cskl::test::snapshot (*rig.selector);
    EXPECT_TRUE (highlighted (afterHost, 2));
    EXPECT_FALSE (highlighted (afterHost, 0));

    rig.setShape ("r_shape", 1); // the second parameter does not move the display
    EXPECT_TRUE (highlighted (cskl::test::snapshot (*rig.selector), 2));
}

TEST (ShapeSelectorWidget, StackedRowsShowTitleWavesAndNames)
{
    SelectorRig rig (true, true, 101, 106, 1, 1);
    const auto image = cskl::test::snapshot (*rig.selector);
    cskl::test::savePng (image, "shape_selector_stacked");

    EXPECT_EQ (rig.selector->getTooltip(), "Tape oscillator shape: Sine, Triangle or Random");
    // The order matters: a name's index is the parameter value it stands for, 0 to 2.
    EXPECT_EQ (shapeNames(), juce::StringArray ({ "Sine", "Triangle", "Random" }));
    EXPECT_GT (widgettest::countNear (image, { 0, 0, 101, 16 }, palette::ink, 30), 10);          // "LFO SHAPE"
    // The middle row starts at 18 + 29 = 47; past the 2 pixels of air, 12 more reach y = 61, about
    // its middle. At x = 3 the probe is clear of the wave and the name.
    EXPECT_TRUE (widgettest::pixelNear (image, 3, 18 + 29 + 2 + 12, palette::header, 4));          // Triangle row
    EXPECT_GT (widgettest::countNear (image, { 34, 50, 67, 24 }, palette::cream, 30), 10);         // its name
    // The same probe one row up, at y = 32, must show the unselected background, so the highlight
    // covers its own row only.
    EXPECT_TRUE (widgettest::pixelNear (image, 3, 18 + 2 + 12, palette::panelDark, 4));            // Sine row
}
