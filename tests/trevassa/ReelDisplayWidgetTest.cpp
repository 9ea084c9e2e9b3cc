// The reel display: how it follows the published tape speed, and what it draws.
#include "WidgetTestSupport.h"

#include "support/Snapshot.h"
#include "tapedeck/widgets/ColourShades.h"
#include "tapedeck/widgets/Palette.h"
#include "tapedeck/widgets/ReelDisplay.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
constexpr float turnPerTick = 0.0942477882f; // 0.03 pi: 0.45 turns a second at 30 ticks

// One call of advance() on a new reel: the two arguments, then the state expected afterwards.
struct OneTick
{
    float speed;
    bool active;
    float angle;
    float activity;
    float cents;
};

// Angle 0 is twelve o'clock and angles grow clockwise; the cosine is subtracted because y runs
// downwards on screen.
juce::Point<int> onCircle (juce::Point<float> centre, float radius, float angle)
{
    return juce::Point<float> (centre.x + radius * std::sin (angle), centre.y - radius * std::cos (angle)).roundToInt();
}
} // namespace

TEST (ReelDisplayWidget, OneTickTurnsTheReelsAndEasesTowardTheTape)
{
    // The turn is turnPerTick * (1 + 40 * (speed - 1)) * activity, so 0.975 gives exactly 0 and a
    // speed of 0 gives -39 ticks' worth. Cents move a fifth of the way to 1200 * log2 (speed). The
    // muted row shows that activity falls before the reel turns, since the angle already carries
    // the 11/12.
    const OneTick cases[] = {
        { 1.0f, true, turnPerTick, 1.0f, 0.0f },                       // nominal speed
        { 1.01f, true, 1.4f * turnPerTick, 1.0f, 0.2f * 17.22635f },   // 1 % fast: 40 % faster turn
        { 0.95f, true, -turnPerTick, 1.0f, 0.2f * -88.80037f },        // slow: turns backwards
        { 0.975f, true, 0.0f, 1.0f, 0.2f * -43.83105f },               // the speed at which it stands still
        { 1.0f, false, turnPerTick * 11.0f / 12.0f, 11.0f / 12.0f, 0.0f }, // muted: slows down
        { 0.0f, true, -39.0f * turnPerTick, 1.0f, 0.0f },              // no logarithm of zero
    };
    for (const auto& c : cases)
    {
        // The expected values count from a new reel at angle 0, activity 1 and 0 cents, so the
        // cases must not share one.
        ReelDisplay reel (palette::accentL);
        reel.advance (c.speed, c.active);
        EXPECT_NEAR (reel.angle, c.angle, 1.0e-5f) << c.speed;
        EXPECT_NEAR (reel.activity, c.activity, 1.0e-6f) << c.speed;
        EXPECT_NEAR (reel.cents, c.cents, 1.0e-3f) << c.speed;
    }
}

TEST (ReelDisplayWidget, AMutedTapeStopsOverAboutASecondWhileItsCentsKeepFollowing)
{
    ReelDisplay reel (palette::accentR);
    for (int tick = 0; tick < 30; ++tick)
        reel.advance (1.02f, false);

    // Thirty ticks are one second, after which about 7 % of the activity is left.
    EXPECT_NEAR (reel.activity, std::pow (11.0f / 12.0f, 30.0f), 1.0e-4f);
    // The target is about 34.3 cents and the easing leaves 0.8 to the power of 30 of it, about
    // 0.042, just inside the tolerance.
    EXPECT_NEAR (reel.cents, 1200.0f * std::log2 (1.02f), 0.05f);

    const float angleBefore = reel.angle;
    for (int tick = 0; tick < 90; ++tick)
        reel.advance (1.02f, false);
    // With 7 % activity left and falling by a twelfth each tick, the remaining turn adds up to
    // about 0.14 radians.
    EXPECT_LT (std::abs (reel.angle - angleBefore), 0.2f); // a running reel turns 15 radians meanwhile
}

TEST (ReelDisplayWidget, TheAngleStaysWithinTwelvePi)
{
    ReelDisplay forwards (palette::accentL);
    ReelDisplay backwards (palette::accentL);
    for (int tick = 0; tick < 2000; ++tick)
    {
        // At 1.1 a tick turns five times the nominal step, about 0.47 radians, so the limit is
        // reached after some 80 ticks and the run wraps many times.
        forwards.advance (1.1f, true);
        backwards.advance (0.8f, true);
        ASSERT_LT (std::abs (forwards.angle), 37.6991119f);
        ASSERT_LT (std::abs (backwards.angle), 37.6991119f);
    }
    // Wrapping has to keep the sign of the direction; folding a backward angle into a positive
    // range would fail the second check.
    EXPECT_GT (forwards.angle, 0.0f);
    EXPECT_LT (backwards.angle, 0.0f);
}

TEST (ReelDisplayWidget, SpeedTextHasOneDecimalAndASignFromZeroUp)
{
    // The sign comes from the value before rounding, so -0.04 reads "-0.0", while negative zero is
    // not below zero and gets a plus.
    const std::pair<float, const char*> cases[] = {
        { 0.0f, "+0.0" }, { -0.0f, "+0.0" }, { 12.34f, "+12.3" }, { -5.26f, "-5.3" }, { -0.04f, "-0.0" }, { 3.96f, "+4.0" },
    };
    for (const auto& [cents, number] : cases)
        EXPECT_EQ (ReelDisplay::speedText (cents), juce::String (number) + juce::String::fromUTF8 (" \xc2\xa2")) << cents;
}

TEST (ReelDisplayWidget, TheRightReelTurnsFasterByThePackRatio)
{
    // 246 x 136 is the reel of an Easy page strip: R = min(0.15 W, 0.37 H) = 36.9.
    ReelDisplay reel (palette::accentL);
    reel.setSize (246, 136);
    // The width decides the radius here, as 0.37 * 136 would be 50.3. A size with another
    // proportion needs the other term.
    const float r = 0.15f * 246.0f;
    const juce::Point<float> left { 0.26f * 246.0f, r + 9.0f };
    const juce::Point<float> right { 0.74f * 246.0f, r + 9.0f };
    // The probe sits 0.14 R above the hub's centre, about 5 pixels, where a key points straight up
    // at angle 0.
    const auto keyAtTwelveLeft = onCircle (left, 0.14f * r, 0.0f);
    const auto keyAtTwelveRight = onCircle (right, 0.14f * r, 0.0f);

    const auto atRest = cskl::test::snapshot (reel);
    EXPECT_TRUE (widgettest::pixelNear (atRest, keyAtTwelveLeft.x, keyAtTwelveLeft.y, palette::ink, 60));
    EXPECT_TRUE (widgettest::pixelNear (atRest, keyAtTwelveRight.x, keyAtTwelveRight.y, palette::ink, 60));

    // A third of a turn on the right reel brings a key back to twelve o'clock; the left reel,
    // turned 1 / 1.4827586 as far, has none there.
    reel.angle = juce::MathConstants<float>::twoPi / 3.0f / 1.4827586f;
    const auto turned = cskl::test::snapshot (reel);
    // The left reel has turned about 81 degrees. With keys 120 degrees apart its nearest one is 39
    // degrees from the top, so the probe finds cream instead of ink.
    EXPECT_FALSE (widgettest::pixelNear (turned, keyAtTwelveLeft.x, keyAtTwelveLeft.y, palette::ink, 60));
    EXPECT_TRUE (widgettest::pixelNear (turned, keyAtTwelveLeft.x, keyAtTwelveLeft.y, palette::cream, 20));
    EXPECT_TRUE (widgettest::pixelNear (turned, keyAtTwelveRight.x, keyAtTwelveRight.y, palette::ink, 60));
}

TEST (ReelDisplayWidget, TheSpeedFigureDimsOnceTheTapeHasStopped)
{
    ReelDisplay reel (palette::accentL);
    reel.setSize (356, 112); // the Pro page strip's reel
    reel.cents = -23.4f;
    // The figure's box is 80 x 16, set 10 pixels in from the right edge and 5 up from the bottom.
    // It must follow the widget's layout if that changes.
    const juce::Rectangle<int> speedArea (356 - 10 - 80, 112 - 5 - 16, 80, 16);
    const auto accentText = fiveSixthsShade (palette::accentL);

    const auto running = cskl::test::snapshot (reel);
    cskl::test::savePng (running, "reel_display_running");
    // Text edges are blended with the background, so the test counts pixels close to the colour
    // instead of comparing an image.
    EXPECT_GT (widgettest::countNear (running, speedArea, accentText, 10), 15);

    // Half activity already counts as stopped for the figure. The cents are unchanged, so the same
    // text must reappear in inkSoft with no accent pixels left.
    reel.activity = 0.5f;
    const auto stopped = cskl::test::snapshot (reel);
    cskl::test::savePng (stopped, "reel_display_stopped");
    EXPECT_EQ (widgettest::countNear (stopped, speedArea, accentText, 10), 0);
    EXPECT_GT (widgettest::countNear (stopped, speedArea, palette::inkSoft, 10), 15);
}

TEST (ReelDisplayWidget, PaintsAtItsSizesAndWhenSmallerThanItsMargins)
{
    // The two page sizes are followed by one too small to hold the margins, where the layout has
    // next to no room and must still paint something.
    for (const auto size : { juce::Point<int> { 246, 136 }, juce::Point<int> { 356, 112 }, juce::Point<int> { 12, 9 } })
    {
        ReelDisplay reel (palette::accentR);
        reel.setSize (size.x, size.y);
        reel.angle = 0.7f;
        reel.cents = 4.2f;
        const auto image = cskl::test::snapshot (reel);
        EXPECT_GT (cskl::test::paintedFraction (image), 0.0) << size.x;
        cskl::test::savePng (image, "reel_display_" + juce::String (size.x) + "x" + juce::String (size.y));
    }
}
