// The level ring: the meter step the window's timer runs, the gain handles' drags, resets and
// learn clicks, the meter's reach and colours, and its painting in each look.
#include "EditorRig.h"

#include "support/ExpectedAssertions.h"
#include "wendraxa/editor/Palette.h"
#include "wendraxa/editor/TipTag.h"

#include <limits>

namespace
{
using wnd::test::EditorTest;
using wnd::ui::LevelRing;

class LevelRingTest : public EditorTest
{
protected:
    LevelRing& ring() { return editor->levelRing; }

    // Where a side's handle sits for a gain, written from the ring's geometry: the gain's fraction
    // of the half, turned into a clockwise angle from 12 o'clock, at radius 245 around (260, 260).
    static juce::Point<float> handleAt(int side, float db)
    {
        const double f = (db + 24.0) * 0.7 / 36.0 + 0.15;
        const double theta = side == 0 ? M_PI + f * M_PI : M_PI - f * M_PI;
        return {static_cast<float>(260.0 + 245.0 * std::sin(theta)), static_cast<float>(260.0 - 245.0 * std::cos(theta))};
    }
    static juce::Point<int> meterAt(int side, double f)
    {
        const double theta = side == 0 ? M_PI + f * M_PI : M_PI - f * M_PI;
        return {static_cast<int>(std::lround(260.0 + 236.0 * std::sin(theta))),
                static_cast<int>(std::lround(260.0 - 236.0 * std::cos(theta)))};
    }
    float gainDb(const char* id)
    {
        auto* p = processor().parameters.getParameter(id);
        return p->convertFrom0to1(p->getValue());
    }
    void drag(int side, float dy, juce::ModifierKeys mods = {})
    {
        const auto start = handleAt(side, gainDb(side == 0 ? "inputGain" : "outputGain"));
        ring().mouseDown(uitest::mouseAt(ring(), start, mods));
        ring().mouseDrag(uitest::mouseAt(ring(), start + juce::Point<float>(0.0f, dy), mods, 1, start));
        ring().mouseUp(uitest::mouseAt(ring(), start + juce::Point<float>(0.0f, dy), mods, 1, start));
    }
};

// The meter step as the window describes it, one side.
struct MeterReference
{
    float level = -100.0f, hold = -100.0f, holdTime = 0.0f;
    double lastTick = 0.0;
    void step(float peak, double now)
    {
        double dt = lastTick <= 0.0 ? 0.0 : now - lastTick;
        dt = dt < 0.0 ? 0.0 : (dt > 0.2 ? 0.2 : dt);
        lastTick = now;
        const float peakDb = peak > 0.0f ? std::max(20.0f * std::log10(peak), -100.0f) : -100.0f;
        level = std::max(level - 20.0f * static_cast<float>(dt), peakDb);
        if (level >= hold)
        {
            hold = level;
            holdTime = 1.0f;
        }
        else if (holdTime > 0.0f)
            holdTime -= static_cast<float>(dt);
        else
            hold = std::max(hold - 20.0f * static_cast<float>(dt), level);
    }
};

TEST_F(LevelRingTest, EachTickTakesThePeaksAndTheMetersFallAtMostTwentyDbASecondAfterAOneSecondHold)
{
    processor().inPeak = 0.5f;
    processor().outPeak = 1.0f;
    editor->tick();
    EXPECT_EQ(processor().inPeak.load(), 0.0f);
    EXPECT_EQ(processor().outPeak.load(), 0.0f);
    EXPECT_NEAR(ring().level[0], -6.0206f, 1e-3f);
    EXPECT_NEAR(ring().level[1], 0.0f, 1e-6f);
    EXPECT_GT(ring().lastTick, 0.0);

    // A scripted clock: a peak, silence in steps of 0.1 s, a stall of 3 s, a quieter peak.
    LevelRing fresh(processor());
    MeterReference reference[2];
    struct Tick
    {
        double at;
        float in, out;
    };
    std::vector<Tick> ticks{{10.0, 1.0f, 0.25f}};
    for (int k = 1; k <= 25; ++k)
        ticks.push_back({10.0 + 0.1 * k, 0.0f, 0.0f});
    ticks.push_back({15.5, 0.0f, 0.0f}); // the timer stalled: at most 0.2 s count
    ticks.push_back({15.4, 0.1f, 0.0f}); // a clock that went back counts nothing
    ticks.push_back({15.5, 0.0f, 0.0f});
    for (const auto& t : ticks)
    {
        SCOPED_TRACE(t.at);
        fresh.advanceMeters({t.in, t.out}, t.at);
        reference[0].step(t.in, t.at);
        reference[1].step(t.out, t.at);
        for (size_t s = 0; s < 2; ++s)
        {
            EXPECT_NEAR(fresh.level[s], reference[s].level, 1e-4f);
            EXPECT_NEAR(fresh.hold[s], reference[s].hold, 1e-4f);
            EXPECT_NEAR(fresh.holdTime[s], reference[s].holdTime, 1e-5f);
        }
    }
    // Spot values typed in: 1 s after the 0 dB peak the level is down 20 dB and the hold has just run out.
    LevelRing spot(processor());
    spot.advanceMeters({1.0f, 0.0f}, 1.0);
    for (int k = 1; k <= 10; ++k)
        spot.advanceMeters({0.0f, 0.0f}, 1.0 + 0.1 * k);
    EXPECT_NEAR(spot.level[0], -20.0f, 1e-3f);
    EXPECT_NEAR(spot.hold[0], 0.0f, 1e-6f);
    spot.advanceMeters({0.0f, 0.0f}, 2.2);
    EXPECT_NEAR(spot.hold[0], -4.0f, 1e-3f);
    spot.advanceMeters({0.0f, 0.0f}, 9.0); // stalled: 0.2 s of fall
    EXPECT_NEAR(spot.level[0], -28.0f, 1e-3f);
    EXPECT_NEAR(spot.hold[0], -8.0f, 1e-3f);
}

TEST_F(LevelRingTest, TheWindowsOwnTimerFeedsTheMeters)
{
    processor().outPeak = 0.5f;
    wnd::test::pumpFor(150);
    EXPECT_EQ(processor().outPeak.load(), 0.0f);
    EXPECT_NEAR(ring().hold[1], -6.0206f, 1e-3f); // held for a second
    EXPECT_LT(ring().level[1], -6.0f);            // already falling
    EXPECT_GT(ring().level[1], -6.03f - 20.0f * 0.2f * 3.0f);
}

TEST_F(LevelRingTest, DraggingAHandleChangesItsGainInOneGesture)
{
    struct Case
    {
        const char* name;
        int side;
        float dy;
        bool shift;
        float expected;
    };
    const Case cases[] = {{"10 up", 1, -10.0f, false, 1.5f},  {"10 up, shift", 1, -10.0f, true, 0.3f},
                          {"300 up", 1, -300.0f, false, 12.0f}, {"20 down, input", 0, 20.0f, false, -3.0f},
                          {"400 down", 0, 400.0f, false, -24.0f}, {"7.4 up rounds to 7", 1, -7.4f, false, 1.0f}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const char* id = c.side == 0 ? "inputGain" : "outputGain";
        auto& gain = *processor().parameters.getParameter(id);
        gain.setValueNotifyingHost(gain.convertTo0to1(0.0f));
        uitest::HostView host(gain);
        drag(c.side, c.dy, c.shift ? juce::ModifierKeys::shiftModifier : juce::ModifierKeys());
        EXPECT_NEAR(gainDb(id), c.expected, 1e-4f);
        EXPECT_EQ(host.begins, 1);
        EXPECT_EQ(host.ends, 1);
        EXPECT_EQ(host.changesOutsideGesture, 0);
        EXPECT_EQ(ring().drag, -1);
    }
}

// A host may leave NaN in a gain: the ring paints (handle and "IN"/"OUT" label) at the gain the
// product plays, the last finite one, and its handle takes the mouse there.
TEST_F(LevelRingTest, AGainThatIsNotANumberPaintsWhereThePlayedGainIs)
{
    const cskl::test::ExpectedAssertions sentOnPurpose{cskl::test::normalisedValueChecks()};
    auto& input = *processor().parameters.getParameter("inputGain");
    auto& output = *processor().parameters.getParameter("outputGain");
    input.setValueNotifyingHost(input.convertTo0to1(-6.0f));
    input.setValueNotifyingHost(std::numeric_limits<float>::quiet_NaN());
    output.setValueNotifyingHost(std::numeric_limits<float>::quiet_NaN()); // never set before: its default, 0 dB
    processor().hoodOpen = false;
    reopen();

    const auto image = cskl::test::snapshot(*editor);
    const auto& p = wnd::theme::palette(processor().look);
    EXPECT_TRUE(uitest::nearbyPixelNear(image, handleAt(0, -6.0f).translated(0.0f, 70.0f).toInt(), p.text, 60));
    EXPECT_TRUE(uitest::nearbyPixelNear(image, handleAt(1, 0.0f).translated(0.0f, 70.0f).toInt(), p.text, 60));
    EXPECT_EQ(ring().sideAt(handleAt(0, -6.0f)), 0);
    EXPECT_EQ(ring().sideAt(handleAt(1, 0.0f)), 1);
}

TEST_F(LevelRingTest, HandlesSitMirroredAndOnlyTheyTakeTheMouse)
{
    const auto in = handleAt(0, 0.0f), out = handleAt(1, 0.0f);
    EXPECT_NEAR(in.x + out.x, 520.0f, 1e-3f);
    EXPECT_NEAR(in.y, out.y, 1e-3f);
    EXPECT_EQ(ring().sideAt(in), 0);
    EXPECT_EQ(ring().sideAt(out + juce::Point<float>(12.9f, 0.0f)), 1);
    EXPECT_EQ(ring().sideAt(out + juce::Point<float>(13.1f, 0.0f)), -1);
    EXPECT_TRUE(ring().hitTest(juce::roundToInt(in.x), juce::roundToInt(in.y)));
    EXPECT_FALSE(ring().hitTest(260, 260));
    EXPECT_FALSE(ring().hitTest(260, 24)); // on the meter track, away from the handles
}

TEST_F(LevelRingTest, ADoubleClickResetsToZeroInItsOwnGesture)
{
    auto& gain = *processor().parameters.getParameter("inputGain");
    gain.setValueNotifyingHost(gain.convertTo0to1(-6.0f));
    uitest::HostView host(gain);
    ring().mouseDoubleClick(uitest::mouseAt(ring(), handleAt(0, -6.0f), {}, 2));
    EXPECT_NEAR(gainDb("inputGain"), 0.0f, 1e-6f);
    EXPECT_EQ(host.begins, 1);
    EXPECT_EQ(host.ends, 1);
    EXPECT_EQ(host.changesOutsideGesture, 0);
}

TEST_F(LevelRingTest, ARightClickOnTheOutputHandleAsksForItsLearnMenuAndStartsNoDrag)
{
    auto& gain = *processor().parameters.getParameter("outputGain");
    uitest::HostView host(gain);
    ring().mouseDown(uitest::mouseAt(ring(), handleAt(1, 0.0f), juce::ModifierKeys::rightButtonModifier));
    EXPECT_EQ(editor->midiMenuRequests, juce::StringArray("outputGain OUTPUT"));
    EXPECT_EQ(ring().drag, -1);
    EXPECT_EQ(host.begins, 0);
    juce::PopupMenu::dismissAllActiveMenus();
    uitest::pumpMessages();
}

TEST_F(LevelRingTest, HoverShowsTheCursorTheTipAndTheCardUntilTheMouseLeaves)
{
    ring().mouseMove(uitest::mouseAt(ring(), handleAt(0, 0.0f)));
    EXPECT_EQ(ring().hover, 0);
    EXPECT_EQ(wnd::tips::tagOf(ring()), "inputGain");
    EXPECT_EQ(ring().getMouseCursor(), juce::MouseCursor(juce::MouseCursor::UpDownResizeCursor));
    ring().mouseExit(uitest::mouseAt(ring(), {260.0f, 260.0f}));
    EXPECT_EQ(ring().hover, -1);
    EXPECT_EQ(ring().getMouseCursor(), juce::MouseCursor(juce::MouseCursor::NormalCursor));
}

TEST_F(LevelRingTest, TheMeterReachAndItsColours)
{
    EXPECT_FLOAT_EQ(LevelRing::meterFraction(-18.0f), 0.625f);
    EXPECT_FLOAT_EQ(LevelRing::meterFraction(-60.0f), 0.0f);
    EXPECT_FLOAT_EQ(LevelRing::meterFraction(3.0f), 1.0f);

    const juce::Colour text(0xff202020), quiet = text.withAlpha(static_cast<juce::uint8>(0xcc));
    const juce::Colour amber(0xffd6a21e), orange(0xffdc6f1f), hot(0xffa83428);
    struct Case
    {
        float db;
        juce::Colour expected;
    };
    const Case cases[] = {{-30.0f, quiet},         {-18.01f, quiet},       {-18.0f, quiet},
                          {-15.0f, quiet.interpolatedWith(amber, 0.5f)}, {-12.0f, amber},
                          {-9.0f, amber.interpolatedWith(orange, 0.5f)}, {-6.0f, orange},
                          {-3.01f, orange},        {-1.5f, orange.interpolatedWith(hot, 0.5f)},
                          {0.0f, hot},             {2.0f, hot}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.db);
        EXPECT_EQ(LevelRing::meterColour(c.db, text).getARGB(), c.expected.getARGB());
    }

    // Painted: −18 dB on the input stops at 0.625 of the half in the quiet colour; −1 dB on the
    // output runs through amber and orange into hot near the top.
    processor().look = 1;
    reopen();
    const auto& p = wnd::theme::palette(1);
    ring().level = {-18.0f, -1.0f};
    auto image = cskl::test::snapshot(ring());
    cskl::test::savePng(image, "wendraxa-ring-meters");
    const auto quietPainted = p.text.withAlpha(static_cast<juce::uint8>(0xcc));
    // The quiet colour over the track below it (pieces overlap a little, so allow for some more).
    EXPECT_TRUE(uitest::nearbyPixelNear(image, meterAt(0, 0.55), p.track.overlaidWith(quietPainted), 30));
    EXPECT_TRUE(uitest::nearbyPixelNear(image, meterAt(0, 0.66), p.track, 20));
    EXPECT_TRUE(uitest::nearbyPixelNear(image, meterAt(1, 0.75), amber, 25));
    EXPECT_TRUE(uitest::nearbyPixelNear(image, meterAt(1, 42.5 / 48.0), orange, 25));
    EXPECT_TRUE(uitest::nearbyPixelNear(image, meterAt(1, 46.9 / 48.0), orange.interpolatedWith(hot, 0.556f), 30));
}

TEST_F(LevelRingTest, PaintsInEachLookWithHandlesLabelsAndACardOnHover)
{
    for (int look = 0; look < 3; ++look)
    {
        SCOPED_TRACE(look);
        processor().look = look;
        processor().hoodOpen = false;
        reopen();
        ring().level = {-9.0f, -2.0f};
        ring().hold = {-4.0f, 0.5f};
        if (look == 2)
            ring().mouseMove(uitest::mouseAt(ring(), handleAt(1, 0.0f)));
        const auto image = cskl::test::snapshot(*editor);
        cskl::test::savePng(image, "wendraxa-ring-look" + juce::String(look) + (look == 2 ? "-card" : ""));
        const auto& p = wnd::theme::palette(look);
        // The handle at 0 dB, the hot hold mark at the very top of the output half.
        const auto handle = handleAt(0, 0.0f).translated(0.0f, 70.0f).toInt();
        EXPECT_TRUE(uitest::nearbyPixelNear(image, handle, p.text, 60));
        EXPECT_TRUE(uitest::nearbyPixelNear(image, {260, 70 + 260 - 236}, wnd::theme::colour::hot, 40));
        const int cardPixels = uitest::countNear(image, {360, 70 + 120, 120, 120}, p.card, 2);
        if (look == 2)
            EXPECT_GT(cardPixels, 500);
    }
}
} // namespace
