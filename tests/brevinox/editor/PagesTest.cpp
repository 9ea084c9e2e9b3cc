// What the two pages draw and do beyond their layout: the tape offset display's ruler, head and
// muted state, the Pro page's MASTER column, and Deck B's shape picker on the Easy page.
#include "EditorRig.h"

#include "support/Snapshot.h"
#include "tapedeck/widgets/Palette.h"

using brevinox_editor_test::EditorTest;

namespace
{
class Pages : public EditorTest
{
protected:
    // The offset display at its size on the Easy page: the ruler runs from x 14 to 306 at y 40.
    juce::Image paintOffset (float headMs, float lowMs, float highMs, bool active)
    {
        brevinox::OffsetDisplay display;
        display.setSize (320, 62);
        display.headMs = headMs;
        display.lowMs = lowMs;
        display.highMs = highMs;
        display.active = active;
        return cskl::test::snapshot (display);
    }

    static constexpr int rulerY = 40;
    static int xFor (float ms) { return 14 + juce::roundToInt (juce::jlimit (0.0f, 1.0f, ms / 40.0f) * 292.0f); }
};

TEST_F (Pages, TheOffsetDisplayPutsDeckBsHeadOnAFortyMillisecondRuler)
{
    const auto image = paintOffset (20.0f, 15.0f, 25.0f, true);
    cskl::test::savePng (image, "brevinox_offset_display");

    EXPECT_TRUE (uitest::pixelNear (image, 14, rulerY, palette::accentA, 20)) << "Deck A's head at 0 ms";
    EXPECT_TRUE (uitest::pixelNear (image, xFor (20.0f), rulerY, palette::accentB, 20)) << "Deck B's head";
    EXPECT_TRUE (uitest::pixelNear (image, xFor (20.0f), rulerY - 8, palette::accentB, 30)) << "its pointer";
    EXPECT_FALSE (uitest::pixelNear (image, xFor (10.0f), rulerY - 8, palette::accentB, 30)) << "no pointer elsewhere";
}

TEST_F (Pages, ADelayBeyondTheRulerKeepsThePointerAtItsEndAndTheTrueValueAsText)
{
    const auto image = paintOffset (55.0f, 50.0f, 60.0f, true);
    EXPECT_TRUE (uitest::pixelNear (image, xFor (40.0f), rulerY - 8, palette::accentB, 30));
    EXPECT_EQ ([] {
        brevinox::OffsetDisplay d;
        d.headMs = 55.04f;
        return d.valueText();
    }(), "55.0 ms");
}

TEST_F (Pages, AMutedDoubleShowsOnlyDeckAsHead)
{
    const auto image = paintOffset (20.0f, 15.0f, 25.0f, false);
    EXPECT_TRUE (uitest::pixelNear (image, 14, rulerY, palette::accentA, 20));
    EXPECT_EQ (uitest::countNear (image, { 20, 20, 300, 30 }, palette::accentB, 20), 0) << "no band, pointer or head";
}

TEST_F (Pages, TheProPageDrawsTheMasterColumnWithItsBadge)
{
    set ("mode", 1.0f);
    tick();
    auto& pro = editor->proPage;
    const auto image = cskl::test::snapshot (pro);
    // The MASTER panel (408, 14, 124, 440): its band in the macro accent, the A and B chips below.
    EXPECT_TRUE (uitest::pixelNear (image, 420, 20, palette::accentM, 20));
    EXPECT_GT (uitest::countNear (image, { 420, 40, 50, 100 }, palette::accentA, 10), 100);
    EXPECT_GT (uitest::countNear (image, { 470, 40, 60, 100 }, palette::accentB, 10), 100);
}

TEST_F (Pages, DeckBsShapePickerSendsOneGestureOnlyForAnotherShape)
{
    auto& picker = editor->easyPage.shapeB;
    set ("b_shape", 0.0f);
    const auto rowCentre = [&picker] (int i)
    {
        const float cap = 18.0f, row = ((float) picker.getHeight() - cap) / 3.0f;
        return juce::Point<float> ((float) picker.getWidth() / 2.0f, cap + 2.0f + (float) i * row + row / 2.0f - 2.0f);
    };

    log.clear();
    picker.mouseDown (uitest::mouseAt (picker, rowCentre (0)));
    EXPECT_TRUE (log.events.empty()) << "the selected shape again";

    picker.mouseDown (uitest::mouseAt (picker, rowCentre (2)));
    EXPECT_EQ (log.events, (std::vector<juce::String> { "b:b_shape", "v:b_shape", "e:b_shape" }));
    EXPECT_FLOAT_EQ (value ("b_shape"), 2.0f);
    EXPECT_FLOAT_EQ (value ("a_shape"), 0.0f) << "Deck A keeps its own";
}
} // namespace
