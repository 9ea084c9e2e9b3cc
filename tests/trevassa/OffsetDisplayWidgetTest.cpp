// The tape offset ruler: how its heads follow the published delays, and where it draws them.
#include "WidgetTestSupport.h"

#include "support/Snapshot.h"
#include "tapedeck/widgets/OffsetDisplay.h"
#include "tapedeck/widgets/Palette.h"

#include <gtest/gtest.h>

namespace
{
// The Easy page's display: 420 x 70, ruler from x 14 over 392 pixels, axis at y 38.
constexpr int width = 420;
constexpr int height = 70;
constexpr int axisY = 38;

// Expected x of a delay on the ruler, held to 0 to 60 ms: 18 ms gives 14 + 117.6, rounded to 132,
// and 75 ms gives the right end at 406.
int rulerX (float ms)
{
    return juce::roundToInt (14.0f + juce::jlimit (0.0f, 60.0f, ms) / 60.0f * 392.0f);
}
} // namespace

TEST (OffsetDisplayWidget, TheBandOpensAtOnceAndClosesInByFourPercentATick)
{
    OffsetDisplay::Head head;
    head.follow (20.0f, true); // right after opening: from (almost) 0 to the delay
    EXPECT_FLOAT_EQ (head.ms, 20.0f);
    // The low edge starts at 0 and closes 4 percent of its distance to the delay in each call: 20
    // * 0.04 is 0.8. The high edge is passed by the new delay and jumps to it.
    EXPECT_FLOAT_EQ (head.lowMs, 0.8f);
    EXPECT_FLOAT_EQ (head.highMs, 20.0f);

    head.follow (20.0f, true);
    EXPECT_NEAR (head.lowMs, 0.8f + 19.2f * 0.04f, 1.0e-5f);

    head.follow (10.0f, false); // a falling delay: the low edge follows at once when crossed
    EXPECT_FALSE (head.active);
    EXPECT_NEAR (head.highMs, 19.6f, 1.0e-5f);
    // 10 ms is still above the low edge of 1.568, so that edge keeps closing in, to about 1.905,
    // while the high edge comes down by 4 percent of 10. Both move although the head is inactive.
    EXPECT_NEAR (head.lowMs, 1.568f + (10.0f - 1.568f) * 0.04f, 1.0e-4f);

    head.follow (0.5f, true);
    // 0.5 ms lies below the low edge, which therefore jumps to the delay instead of easing.
    EXPECT_FLOAT_EQ (head.lowMs, 0.5f);
}

TEST (OffsetDisplayWidget, ReadoutsShowTheDelayOrMuted)
{
    OffsetDisplay::Head head;
    head.ms = 18.04f;
    EXPECT_EQ (OffsetDisplay::readoutText ('L', head), "L 18.0 ms");
    head.ms = 7.26f;
    EXPECT_EQ (OffsetDisplay::readoutText ('R', head), "R 7.3 ms");
    // The delay of 7.26 is still stored; the flag alone switches the text to muted.
    head.active = false;
    EXPECT_EQ (OffsetDisplay::readoutText ('R', head), "R muted");
    EXPECT_EQ (OffsetDisplay::readoutText ('L', head), "L muted");
}

TEST (OffsetDisplayWidget, PointersSitAtTheHeadDelaysAndPinAtSixtyMilliseconds)
{
    // Covers both ends, and in the last pair two delays beyond the ruler, which must both be drawn
    // at x 406.
    const std::pair<float, float> cases[] = { { 0.0f, 60.0f }, { 18.0f, 23.0f }, { 30.0f, 45.5f }, { 75.0f, 120.0f } };
    for (const auto& [msL, msR] : cases)
    {
        OffsetDisplay display;
        display.setSize (width, height);
        // The order is delay, low edge, high edge, active. Equal edges leave the band without
        // width, so it cannot disturb the pointer checks.
        display.headL = { msL, msL, msL, true };
        display.headR = { msR, msR, msR, true };
        const auto image = cskl::test::snapshot (display);

        // Tape L points down from above the axis, Tape R up from below.
        EXPECT_TRUE (widgettest::pixelNear (image, rulerX (msL), axisY - 9, palette::accentL, 8)) << msL;
        EXPECT_TRUE (widgettest::pixelNear (image, rulerX (msR), axisY + 9, palette::accentR, 8)) << msR;
        // Counts the accent colour over the whole strip and again in the 13 pixels around the
        // pointer. Equal counts mean that none of it lies elsewhere, so there is exactly one place
        // where the pointer can be.
        EXPECT_EQ (widgettest::countNear (image, { 0, axisY - 12, width, 4 }, palette::accentL, 8),
                   widgettest::countNear (image, { rulerX (msL) - 6, axisY - 12, 13, 4 }, palette::accentL, 8));
        EXPECT_EQ (widgettest::countNear (image, { 0, axisY + 9, width, 4 }, palette::accentR, 8),
                   widgettest::countNear (image, { rulerX (msR) - 6, axisY + 9, 13, 4 }, palette::accentR, 8));
    }
}

TEST (OffsetDisplayWidget, TheBandSpansTheSweptRange)
{
    OffsetDisplay display;
    display.setSize (width, height);
    display.headL = { 20.0f, 10.0f, 40.0f, true };
    // Switched off, so that Tape R adds nothing to the picture.
    display.headR = { 0.0f, 0.0f, 0.0f, false };
    const auto image = cskl::test::snapshot (display);
    cskl::test::savePng (image, "offset_display_band");

    // The band is translucent, so the expected colour is blended over the panel.
    const auto band = palette::panelDark.overlaidWith (palette::accentL.withAlpha ((juce::uint8) 0x40));
    const int bandY = axisY - 4;
    // The edges at 10 and 40 ms fall on x 79 and 275. The samples inside are at 92 and 262, those
    // outside at 71 and 283, and all keep clear of the pointer at 145.
    EXPECT_TRUE (widgettest::pixelNear (image, rulerX (12.0f), bandY, band, 6));
    EXPECT_TRUE (widgettest::pixelNear (image, rulerX (38.0f), bandY, band, 6));
    EXPECT_FALSE (widgettest::pixelNear (image, rulerX (10.0f) - 8, bandY, band, 6));
    EXPECT_FALSE (widgettest::pixelNear (image, rulerX (40.0f) + 8, bandY, band, 6));
}

TEST (OffsetDisplayWidget, AMutedHeadLeavesTheRuler)
{
    OffsetDisplay display;
    display.setSize (width, height);
    display.headL = { 18.0f, 16.0f, 20.0f, true };
    display.headR = { 23.0f, 21.0f, 25.0f, false };
    const auto image = cskl::test::snapshot (display);
    cskl::test::savePng (image, "offset_display_r_muted");

    const juce::Rectangle<int> belowAxis (0, axisY + 1, width, 12);
    // The wide tolerance makes the zero stricter, as blended shades of the accent would be counted
    // too.
    EXPECT_EQ (widgettest::countNear (image, belowAxis, palette::accentR, 30), 0);
    EXPECT_GT (widgettest::countNear (image, { 0, axisY - 12, width, 12 }, palette::accentL, 8), 20);
}

TEST (OffsetDisplayWidget, PaintsAtItsSizeAndWhenSmallerThanItsMargins)
{
    // The ruler leaves 14 pixels on each side, so a width of 20 leaves it less than nothing;
    // painting must still cope and produce some pixels.
    for (const auto size : { juce::Point<int> { width, height }, juce::Point<int> { 20, 10 } })
    {
        OffsetDisplay display;
        display.setSize (size.x, size.y);
        display.follow (18.0f, true, 23.0f, true);
        const auto image = cskl::test::snapshot (display);
        EXPECT_GT (cskl::test::paintedFraction (image), 0.0);
        cskl::test::savePng (image, "offset_display_" + juce::String (size.x) + "x" + juce::String (size.y));
    }
}
