// The memory spiral: its click, hold and menu gestures with the real hold timer, where it takes
// clicks, its geometry, the forget rings, a painted answer, and painting while the host prepares.
#include "EditorRig.h"

#include "wendraxa/editor/Palette.h"
#include "wendraxa/editor/SpiralGeometry.h"
#include "wendraxa/editor/SpiralView.h"

#include <algorithm>
#include <thread>

namespace
{
using wnd::test::pumpFor;
using wnd::test::setPlain;

// The view alone on the background of a look, as the window shows it.
juce::Image paintSpiral(wnd::ui::SpiralView& view, int look)
{
    juce::Component parent;
    parent.getProperties().set("wndLook", look);
    parent.setBounds(0, 0, 520, 480);
    parent.addAndMakeVisible(view);
    view.setBounds(0, 0, 520, 480);
    juce::Image image(juce::Image::ARGB, 520, 480, true);
    {
        juce::Graphics g(image);
        g.fillAll(wnd::theme::palette(look).background);
        view.paintEntireComponent(g, true);
    }
    parent.removeChildComponent(&view);
    return image;
}

int differingPixels(const juce::Image& image, juce::Rectangle<int> area, juce::Colour background)
{
    return area.getWidth() * area.getHeight() - uitest::countNear(image, area, background, 3);
}

class Spiral : public wnd::test::EditorTest
{
protected:
    Spiral() { view.setBounds(0, 0, 520, 480); }

    void press(juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier)
    {
        view.mouseDown(uitest::mouseAt(view, {260.0f, 100.0f}, mods));
    }
    void release(juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier)
    {
        view.mouseUp(uitest::mouseAt(view, {260.0f, 100.0f}, mods));
    }
    bool answerAsked() { return processor().answerNow.exchange(false); }
    juce::AudioProcessorParameter& freeze() { return *processor().parameters.getParameter("freeze"); }

    wnd::ui::SpiralView view{processor()};
};

TEST_F(Spiral, AShortClickAsksForAnAnswerAndLeavesFreezeAlone)
{
    uitest::HostView host(freeze());
    pumpFor(100); // what earlier tests left in the queue runs first
    const auto pressedAt = juce::Time::getMillisecondCounterHiRes();
    press();
    pumpFor(150);
    const auto heldFor = juce::Time::getMillisecondCounterHiRes() - pressedAt;
    release();
    ASSERT_LT(heldFor, 290.0);
    EXPECT_TRUE(answerAsked());
    EXPECT_EQ(host.begins, 0);
    EXPECT_TRUE(host.values.empty());
    pumpFor(250); // the hold timer was stopped by the release
    EXPECT_TRUE(host.values.empty());
}

TEST_F(Spiral, AHoldFreezesUntilTheReleaseEachInItsOwnGesture)
{
    uitest::HostView host(freeze());
    press();
    pumpFor(420);
    EXPECT_TRUE(view.held);
    EXPECT_EQ(wnd::test::plainOf(processor(), "freeze"), 1.0f);
    EXPECT_EQ(host.begins, 1);
    EXPECT_EQ(host.ends, 1);

    release();
    EXPECT_EQ(wnd::test::plainOf(processor(), "freeze"), 0.0f);
    EXPECT_EQ(host.begins, 2);
    EXPECT_EQ(host.ends, 2);
    EXPECT_EQ(host.changesOutsideGesture, 0);
    EXPECT_EQ(host.values, (std::vector<float>{1.0f, 0.0f}));
    EXPECT_FALSE(answerAsked());
}

TEST_F(Spiral, AHoldWithFreezeAlreadyOnAnswersOnRelease)
{
    setPlain(processor(), "freeze", 1.0f);
    uitest::HostView host(freeze());
    press();
    pumpFor(420);
    EXPECT_FALSE(view.held);
    release();
    EXPECT_TRUE(answerAsked());
    EXPECT_EQ(host.begins, 0);
    EXPECT_EQ(wnd::test::plainOf(processor(), "freeze"), 1.0f);
}

TEST_F(Spiral, APopupClickCallsTheMenuOnceAndNothingElse)
{
    int menus = 0;
    view.onMenu = [&] { ++menus; };
    uitest::HostView host(freeze());
    // The framework's popup test: on Linux the right button only.
    for (const auto mods : {juce::ModifierKeys(juce::ModifierKeys::rightButtonModifier)})
    {
        menus = 0;
        press(mods);
        pumpFor(400);
        release(mods);
        EXPECT_EQ(menus, 1);
        EXPECT_FALSE(view.pressed);
        EXPECT_FALSE(answerAsked());
        EXPECT_EQ(host.begins, 0);
    }
}

TEST_F(Spiral, ASpiralClosedMidHoldUnfreezesInAGesture)
{
    uitest::HostView host(freeze());
    {
        wnd::ui::SpiralView doomed(processor());
        doomed.setBounds(0, 0, 520, 480);
        doomed.mouseDown(uitest::mouseAt(doomed, {260.0f, 100.0f}));
        pumpFor(420);
        ASSERT_EQ(wnd::test::plainOf(processor(), "freeze"), 1.0f);
    }
    EXPECT_EQ(wnd::test::plainOf(processor(), "freeze"), 0.0f);
    EXPECT_EQ(host.begins, 2);
    EXPECT_EQ(host.ends, 2);
    EXPECT_EQ(host.changesOutsideGesture, 0);
}

TEST_F(Spiral, ItTakesClicksUpToTheRimOnly)
{
    EXPECT_TRUE(view.hitTest(260, 240));
    EXPECT_TRUE(view.hitTest(260 + 222, 240));
    EXPECT_TRUE(view.hitTest(260, 240 - 222));
    EXPECT_FALSE(view.hitTest(260 + 223, 240));
    EXPECT_FALSE(view.hitTest(260, 240 + 223));
    EXPECT_FALSE(view.hitTest(0, 0));
    // In the window, a point 223 units from the centre falls through to the editor.
    editor->setVisible(true);
    const juce::Point<int> outside(260 + 223, 90 + 240);
    EXPECT_NE(editor->getComponentAt(outside), &editor->spiral);
    EXPECT_EQ(editor->getComponentAt(outside.translated(-1, 0)), &editor->spiral);
}

TEST(SpiralGeometry, TurnsBandAndGuideFollowTheMemoryLength)
{
    namespace s = wnd::ui::spiral;
    EXPECT_EQ(s::guideSegments(s::turns(10.0)), 240);
    EXPECT_EQ(s::guideSegments(s::turns(60.0)), 1440);
    EXPECT_EQ(s::guideSegments(s::turns(30.0)), 720);
    EXPECT_DOUBLE_EQ(s::bandWidth(s::turns(10.0)), 20.0);
    EXPECT_DOUBLE_EQ(s::bandWidth(s::turns(20.0)), 20.0);
    EXPECT_NEAR(s::bandWidth(s::turns(60.0)), 9.12, 1e-12);

    const juce::Point<float> c(260.0f, 240.0f);
    EXPECT_NEAR(s::point(c, 1.0, 0.0, 0.0).x, 260.0f, 1e-4f); // the newest straight above
    EXPECT_NEAR(s::point(c, 1.0, 0.0, 0.0).y, 44.0f, 1e-4f);
    EXPECT_NEAR(s::point(c, 1.0, 0.25, 0.0).x, 260.0f - 158.0f, 1e-3f); // a quarter turn counter-clockwise
    EXPECT_NEAR(s::point(c, 1.0, 0.25, 0.0).y, 240.0f, 1e-3f);
    EXPECT_NEAR(s::point(c, 6.0, 1.0, 4.0).y, 240.0f - 48.0f, 1e-3f); // the oldest, six turns in
}

TEST(SpiralGeometry, ASegmentTakesTheColourOfItsFirstTransformation)
{
    const juce::Colour text(0xff2b2622);
    wnd::dsp::Segment plain;
    struct Case
    {
        const char* name;
        wnd::dsp::Segment segment;
        juce::uint32 colour;
    };
    auto seg = [](auto change)
    {
        wnd::dsp::Segment s;
        change(s);
        return s;
    };
    const Case cases[] = {
        {"plain", plain, 0xff2b2622},
        {"pitch over everything", seg([](auto& s) { s.semitones = -12.0f; s.rate = 2.0f; s.reversed = true; s.displaced = true; }), 0xffa8338a},
        {"stretch", seg([](auto& s) { s.rate = 0.5f; s.filter = 1; }), 0xff4a6fa8},
        {"filter", seg([](auto& s) { s.filter = 2; s.reversed = true; }), 0xff7f9a2a},
        {"swell", seg([](auto& s) { s.swell = true; }), 0xff7f9a2a},
        {"reversed", seg([](auto& s) { s.reversed = true; s.displaced = true; }), 0xff3aa98c},
        {"moved", seg([](auto& s) { s.displaced = true; }), 0xffc08a2b},
        {"repeat alone", seg([](auto& s) { s.repeat = true; }), 0xff2b2622},
    };
    for (const auto& c : cases)
        EXPECT_EQ(wnd::ui::spiral::segmentColour(c.segment, text).getARGB(), c.colour) << c.name;
}

TEST_F(Spiral, ForgettingDrawsShrinkingRingsForSevenTenthsOfASecond)
{
    setPlain(processor(), "memory", 10.0f); // one turn: the guide crosses x > C at radius 82 only
    const auto& p = wnd::theme::palette(0);
    // Where the ring of radius 120 starts, right of the centre.
    const juce::Rectangle<int> ringSpot(260 + 118, 236, 5, 9);

    rig.play(wnd::test::toneBursts(12000, 0, 12000, 12000, 0.3f)); // a quarter of a second
    paintSpiral(view, 0);
    processor().forgetNow = true;
    rig.silence(512);
    EXPECT_EQ(differingPixels(paintSpiral(view, 0), ringSpot, p.background), 0); // never above half a second

    rig.play(wnd::test::toneBursts(48000, 0, 48000, 48000, 0.3f));
    paintSpiral(view, 0);
    processor().forgetNow = true;
    rig.silence(512);
    const auto start = paintSpiral(view, 0);
    cskl::test::savePng(start, "wendraxa-spiral-forget");
    EXPECT_GT(differingPixels(start, ringSpot, p.background), 0);

    // Between the centre's outer ring (44) and the guide's crossing (82) only the forget rings draw.
    const juce::Rectangle<int> inner(260 + 47, 236, 30, 8);
    EXPECT_GT(differingPixels(start, inner, p.background), 0);

    juce::Thread::sleep(750);
    const auto after = paintSpiral(view, 0);
    EXPECT_EQ(differingPixels(after, inner, p.background), 0);
    EXPECT_EQ(differingPixels(after, {260 + 90, 230, 120, 20}, p.background), 0);
}

TEST_F(Spiral, AThreeVoiceAnswerDrawsTicksArcsDotsColouredSegmentsAndThreads)
{
    setPlain(processor(), "voices", 2.0f); // three voices
    setPlain(processor(), "cheek", 100.0f);
    for (const char* id : {"shuffle", "reverse", "pitch", "stretch", "shape"})
        setPlain(processor(), id, 100.0f);
    setPlain(processor(), "patience", 30.0f); // answers only when asked within the test

    // Five bursts a quarter second apart: one phrase of five snippets, then a short pause.
    auto signal = wnd::test::toneBursts(48000 * 2, 4800, 12000, 6000, 0.5f);
    rig.play(signal);
    rig.silence(24000);
    processor().answerNow = true;
    rig.silence(12000);

    int active = 0;
    for (const auto& flag : processor().viewActive)
        active += flag.load() ? 1 : 0;
    ASSERT_EQ(active, 3);

    for (int look = 0; look < 3; ++look)
    {
        SCOPED_TRACE(look);
        const auto image = paintSpiral(view, look);
        cskl::test::savePng(image, "wendraxa-spiral-answer-" + juce::String(look));
        const auto& p = wnd::theme::palette(look);
        int coloured = 0;
        for (const auto& accent : {wnd::theme::colour::shuffle, wnd::theme::colour::reverse, wnd::theme::colour::pitch,
                                   wnd::theme::colour::stretch, wnd::theme::colour::shape})
            coloured += uitest::countNear(image, image.getBounds(), accent, 24);
        EXPECT_GT(coloured, 20);
        // Ticks of the newest memory at the top, the rim, and the centre disc.
        EXPECT_GT(uitest::countNear(image, {240, 20, 40, 60}, p.text, 60), 5);
        EXPECT_TRUE(uitest::pixelNear(image, 260, 240, p.text));
    }

    // The whole window while the voices answer, for a person to look at.
    processor().hoodOpen = true;
    reopen();
    EXPECT_TRUE(editor->statusText().contains("answering")) << editor->statusText();
    cskl::test::savePng(cskl::test::snapshot(*editor), "wendraxa-window-answering");
}

TEST_F(Spiral, AFrozenMemoryIsCoveredWithFrost)
{
    const auto& p = wnd::theme::palette(0);
    const auto frost = p.background.interpolatedWith(juce::Colour(0xff9fc3d6), 0x29 / 255.0f);
    // Straight below the centre, between the outermost turn (170.7) and the rim.
    EXPECT_TRUE(uitest::pixelNear(paintSpiral(view, 0), 260, 440, p.background, 1));
    processor().memory.frozen = true;
    const auto image = paintSpiral(view, 0);
    cskl::test::savePng(image, "wendraxa-spiral-frozen");
    EXPECT_TRUE(uitest::pixelNear(image, 260, 440, frost, 2));
    EXPECT_TRUE(uitest::pixelNear(image, 10, 10, p.background, 1)); // outside the rim
}

// The memory drawn over time: each 20 ms block of it is one step along the spiral, whose 30 s run
// from radius 196 straight above the centre counter-clockwise inward, one turn per 10 s, to radius
// 44. A one-second burst that ended 12 s ago lies between ages 12/30 and 13/30 of the spiral, and
// 12 s later between 24/30 and 25/30.
TEST_F(Spiral, ABurstLiesWhereItsAgeFallsOnTheSpiral)
{
    constexpr int rate = 48000;
    // The same memory without the burst shows everything but the burst's ticks.
    wnd::test::ProcessorRig quiet;
    wnd::ui::SpiralView quietView{*quiet.processor};
    quietView.setBounds(0, 0, 520, 480);
    for (auto* each : {&rig, &quiet})
    {
        setPlain(*each->processor, "memory", 30.0f);
        setPlain(*each->processor, "fog", 0.0f);
        setPlain(*each->processor, "chatter", 0.0f); // answers stay out of the memory
        setPlain(*each->processor, "cheek", 0.0f);
    }
    rig.play(wnd::test::toneBursts(3 * rate, 2 * rate, 10 * rate, rate, 0.5f)); // the burst: 2 s .. 3 s
    quiet.silence(3 * rate);

    struct Moment
    {
        int secondsSince; // since the burst ended
        double newest, oldest;
    };
    for (const auto& moment : {Moment{12, 12.0 / 30.0, 13.0 / 30.0}, Moment{24, 24.0 / 30.0, 25.0 / 30.0}})
    {
        SCOPED_TRACE(testing::Message() << moment.secondsSince << " s after the burst");
        const int more = moment.secondsSince * rate - static_cast<int>(rig.left.size() - 3 * rate);
        rig.silence(more);
        quiet.silence(more);
        const auto image = paintSpiral(view, 0);
        const auto without = paintSpiral(quietView, 0);
        cskl::test::savePng(image, "wendraxa-spiral-burst-" + juce::String(moment.secondsSince) + "s");

        // Walks the spiral's line from age 0 to 1: where the two paintings differ, a tick crosses it.
        double first = 2.0, last = -1.0;
        constexpr int steps = 20000;
        for (int i = 0; i <= steps; ++i)
        {
            const double age = static_cast<double>(i) / steps;
            const double radius = 196.0 - 152.0 * age;
            const double angle = -2.0 * juce::MathConstants<double>::pi * 3.0 * age - juce::MathConstants<double>::halfPi;
            const int x = juce::roundToInt(260.0 + radius * std::cos(angle));
            const int y = juce::roundToInt(240.0 + radius * std::sin(angle));
            const auto a = image.getPixelAt(x, y), b = without.getPixelAt(x, y);
            const int difference = std::max({std::abs(a.getRed() - b.getRed()), std::abs(a.getGreen() - b.getGreen()),
                                             std::abs(a.getBlue() - b.getBlue())});
            if (difference > 8)
            {
                first = std::min(first, age);
                last = std::max(last, age);
            }
        }
        EXPECT_NEAR(first, moment.newest, 0.003);
        EXPECT_NEAR(last, moment.oldest, 0.003);
    }
}

TEST_F(Spiral, PaintingWhileTheHostPreparesAtOtherRates)
{
    rig.play(wnd::test::toneBursts(48000, 0, 12000, 6000, 0.5f));
    const auto* ring = processor().memory.peaks.get();
    std::atomic<bool> done{false}, moved{false};
    std::thread host([&]
    {
        for (int i = 0; !done.load() && i < 100; ++i)
        {
            processor().memory.prepare(i % 2 == 0 ? 44100.0 : 96000.0, 30.0);
            if (processor().memory.peaks.get() != ring)
                moved = true;
        }
    });
    for (int i = 0; i < 24; ++i)
        paintSpiral(view, i % 3);
    done = true;
    host.join();
    EXPECT_FALSE(moved.load());
    EXPECT_EQ(processor().memory.peaks.get(), ring);
    EXPECT_EQ(processor().memory.peakCount.load(), 3052);
}
} // namespace
