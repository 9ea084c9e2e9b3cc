// The output meters' geometry and the preset bar buttons, painted headless.
#include "dravenne/DravenneLookAndFeel.h"
#include "dravenne/Meters.h"
#include "dravenne/Palette.h"
#include "support/Snapshot.h"
#include "support/UiTest.h"

#include <gtest/gtest.h>

// Compares the static geometry functions with known numbers, then reads pixels of painted
// components at positions worked out from the same geometry. Each test sets public fields straight
// on a component and takes a new snapshot, so no audio or open window is needed. The look-and-feel
// is created before the component, and so outlives it.
TEST (DravenneMeters, VuNeedleAnglesForLevels)
{
    // The needle moves linearly with amplitude, not with dB: -20 dB is 0.1 and +3 dB is 1.4125,
    // which span -48 to 48 degrees. So 0 dB lands at (1 - 0.1) / 1.3125 * 96 - 48 = 17.83. Above 4
    // dB the needle stops, hence the same angle for 4 and 10.
    const std::pair<float, float> cases[] = { { -20.0f, -48.0f },  { 0.0f, 17.827f }, { 3.0f, 48.0f },
                                              { 4.0f, 60.606f },   { 10.0f, 60.606f }, { -30.0f, -53.0f },
                                              { -60.0f, -55.24f } };
    for (const auto& [level, degrees] : cases)
        EXPECT_NEAR (dvn::VuMeter::angleOf (level) / 0.01745329f, degrees, 0.02f) << level << " dB";
}

TEST (DravenneMeters, GainReductionBarThresholds)
{
    const float track = 192.0f - 24.0f;
    // Reductions up to 0.05 dB draw no bar; above that the width is linear, with 20 dB filling the
    // 168 px track.
    EXPECT_EQ (dvn::GrMeter::barWidth (0.0f, track), 0.0f);
    EXPECT_EQ (dvn::GrMeter::barWidth (0.05f, track), 0.0f);
    EXPECT_NEAR (dvn::GrMeter::barWidth (0.06f, track), 0.06f * track / 20.0f, 1e-5f);
    EXPECT_FLOAT_EQ (dvn::GrMeter::barWidth (20.0f, track), track);
    EXPECT_FLOAT_EQ (dvn::GrMeter::barWidth (10.0f, track), track / 2.0f);
}

TEST (DravenneMeters, TheGainReductionBarGrowsFromTheRightEnd)
{
    dvn::DravenneLookAndFeel look;
    dvn::GrMeter meter;
    meter.setSize (192, 56);
    meter.value = 10.0f;
    const auto image = cskl::test::snapshot (meter);
    EXPECT_TRUE (uitest::pixelNear (image, 192 - 20, 26, dvn::palette::rust));
    // 10 dB fills 84 px, from x = 180 back to 96, so x = 100 lies just inside the bar's left end.
    EXPECT_TRUE (uitest::pixelNear (image, 192 - 12 - 84 + 4, 26, dvn::palette::rust));
    EXPECT_TRUE (uitest::pixelNear (image, 30, 26, dvn::palette::wellEdge)) << "the left half is bare track";
}

TEST (DravenneMeters, VuNeedleIsDrawnAtItsAngle)
{
    dvn::DravenneLookAndFeel look;
    dvn::VuMeter meter;
    meter.setSize (192, 100);
    for (const float level : { -20.0f, 0.0f, 3.0f })
    {
        meter.value = level;
        const auto image = cskl::test::snapshot (meter);
        const float theta = dvn::VuMeter::angleOf (level), rho = 100.0f - 12.0f - 30.0f;
        // The needle turns about (96, 118), below the 100 px high meter, with angle 0 pointing up.
        // At -20 dB the probed point is about (53, 79).
        const juce::Point<float> onNeedle (96.0f + rho * std::sin (theta), 118.0f - rho * std::cos (theta));
        EXPECT_TRUE (uitest::nearbyPixelNear (image, onNeedle.roundToInt(), dvn::palette::ink, 60)) << level;
    }
}

TEST (DravenneMeters, PresetNameButtonShowsModifiedDotAndPlaceholder)
{
    dvn::DravenneLookAndFeel look;
    dvn::PresetNameButton button;
    button.setSize (200, 32);
    button.name = "Vocal Finish";
    button.category = "VOCALS";
    auto image = cskl::test::snapshot (button);
    EXPECT_FALSE (uitest::pixelNear (image, 173, 16, dvn::palette::amber));
    EXPECT_TRUE (uitest::pixelNear (image, 184, 15, dvn::palette::cream.withAlpha ((juce::uint8) 0xd9), 40));

    button.modified = true;
    image = cskl::test::snapshot (button);
    EXPECT_TRUE (uitest::pixelNear (image, 173, 16, dvn::palette::amber));
    cskl::test::savePng (image, "dravenne-preset-name");
}

TEST (DravenneMeters, PressingAnIconButtonDarkensItsChip)
{
    dvn::DravenneLookAndFeel look;
    dvn::IconButton button ("Save preset", dvn::IconButton::save);
    button.setSize (32, 32);
    EXPECT_EQ (button.getTooltip(), "Save preset");
    juce::Image plain (juce::Image::ARGB, 32, 32, true), down (juce::Image::ARGB, 32, 32, true);
    {
        // Painting directly sets the highlighted and down flags without a mouse. The block ends
        // the Graphics before the pixels are read.
        juce::Graphics g (plain);
        button.paintButton (g, false, false);
    }
    {
        juce::Graphics g (down);
        button.paintButton (g, true, true);
    }
    EXPECT_TRUE (uitest::pixelNear (plain, 4, 16, dvn::palette::chip, 3));
    EXPECT_LT (down.getPixelAt (4, 16).getBrightness(), plain.getPixelAt (4, 16).getBrightness());
}
