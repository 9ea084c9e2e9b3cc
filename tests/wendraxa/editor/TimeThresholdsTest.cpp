// The window's two waiting times with the real timers running: a press on the spiral turns into
// a freeze hold at 300 ms, and a tip card shows once the mouse has rested 650 ms on a control.
#include "EditorRig.h"

#include "wendraxa/editor/TipCards.h"
#include "wendraxa/editor/TipsSwitch.h"

namespace
{
double nowMs()
{
    return juce::Time::getMillisecondCounterHiRes();
}

// The framework's timer thread takes the time since its last wake-up off a timer that has just
// started, so a new timer may fire up to one wait early. Waking the thread every millisecond
// makes a timer's delay count from its start, to within a millisecond or two.
struct Metronome final : juce::Timer
{
    Metronome() { startTimer(1); }
    ~Metronome() override { stopTimer(); }
    void timerCallback() override {}
};

// A desktop window with no window system behind it (a server without a window manager refuses
// the framework's windows): the mouse events a test hands it reach the components inside as a
// real window's would, so the tip window's own timer sees the mouse resting on a control.
class HeadlessPeer final : public juce::ComponentPeer
{
public:
    HeadlessPeer(juce::Component& component, int styleFlags) : juce::ComponentPeer(component, styleFlags) {}

    void* getNativeHandle() const override { return nullptr; }
    void setVisible(bool) override {}
    void setTitle(const juce::String&) override {}
    void setBounds(const juce::Rectangle<int>& newBounds, bool) override { bounds = newBounds; }
    juce::Rectangle<int> getBounds() const override { return bounds; }
    juce::Point<float> localToGlobal(juce::Point<float> p) override { return p + bounds.getPosition().toFloat(); }
    juce::Point<float> globalToLocal(juce::Point<float> p) override { return p - bounds.getPosition().toFloat(); }
    void setMinimised(bool) override {}
    bool isMinimised() const override { return false; }
    void setFullScreen(bool) override {}
    bool isFullScreen() const override { return false; }
    void setIcon(const juce::Image&) override {}
    bool contains(juce::Point<int> p, bool) const override { return bounds.withZeroOrigin().contains(p); }
    OptionalBorderSize getFrameSizeIfPresent() const override { return {}; }
    juce::BorderSize<int> getFrameSize() const override { return {}; }
    bool setAlwaysOnTop(bool) override { return false; }
    void toFront(bool) override {}
    void toBehind(juce::ComponentPeer*) override {}
    bool isFocused() const override { return false; }
    void grabFocus() override {}
    void repaint(const juce::Rectangle<int>&) override {}
    void performAnyPendingRepaintsNow() override {}
    void setAlpha(float) override {}
    juce::StringArray getAvailableRenderingEngines() override { return {}; }
    void textInputRequired(juce::Point<int>, juce::TextInputTarget&) override {}

private:
    juce::Rectangle<int> bounds;
};

// A host's window around the editor.
struct HostWindow final : juce::Component
{
    juce::ComponentPeer* createNewPeer(int styleFlags, void*) override { return new HeadlessPeer(*this, styleFlags); }
};

class TimeThresholds : public wnd::test::EditorTest
{
protected:
    TimeThresholds() { wnd::test::setPlain(processor(), "freeze", 0.0f); }

    wnd::ui::SpiralView& spiral() { return editor->spiral; }
    void press() { spiral().mouseDown(uitest::mouseAt(spiral(), {260.0f, 100.0f}, juce::ModifierKeys::leftButtonModifier)); }
    void release() { spiral().mouseUp(uitest::mouseAt(spiral(), {260.0f, 100.0f}, juce::ModifierKeys::leftButtonModifier)); }
    float freeze() { return wnd::test::plainOf(processor(), "freeze"); }

    Metronome metronome;
};

// On a busy machine (other tests running beside this one) a timer may come a few milliseconds
// early or late, so each side of the threshold gets up to four tries and one clean try counts;
// a delay that is really off fails every try.
TEST_F(TimeThresholds, ASpiralPressReleasedJustBefore300MsIsAClickAndHeldJustPastItFreezes)
{
    uitest::pumpFor(50); // what earlier tests left in the queue runs first

    // Just under: released 285 ms after the press it asks for an answer and never freezes.
    juce::StringArray tries;
    bool clean = false;
    for (int attempt = 0; attempt < 4 && !clean; ++attempt)
    {
        processor().answerNow = false;
        const auto start = nowMs();
        press();
        uitest::pumpUntil([&] { return spiral().held || nowMs() - start >= 285.0; }, 1000);
        const auto releasedAfter = nowMs() - start;
        const bool froze = spiral().held || freeze() > 0.5f;
        release();
        const bool answered = processor().answerNow.exchange(false);
        uitest::pumpFor(60); // the released press's timer is gone: nothing freezes later either
        clean = !froze && answered && freeze() == 0.0f && releasedAfter < 297.0;
        tries.add(juce::String(releasedAfter, 1) + (froze ? " ms: froze" : " ms: a click"));
    }
    EXPECT_TRUE(clean) << "released after " << tries.joinIntoString(", ");

    // Just over: the hold freezes at 300 ms, not before and not much later, and its release
    // unfreezes without asking for an answer.
    tries.clear();
    clean = false;
    for (int attempt = 0; attempt < 4 && !clean; ++attempt)
    {
        const auto start = nowMs();
        press();
        const bool held = uitest::pumpUntil([&] { return spiral().held; }, 1000);
        const auto frozeAfter = nowMs() - start;
        const bool frozen = freeze() == 1.0f;
        release();
        clean = held && frozen && freeze() == 0.0f && !processor().answerNow.exchange(false) && frozeAfter >= 297.0
                && frozeAfter <= 320.0;
        tries.add(held ? juce::String(frozeAfter, 1) + " ms" : juce::String("never"));
    }
    EXPECT_TRUE(clean) << "froze after " << tries.joinIntoString(", ");
}

TEST_F(TimeThresholds, ATipCardShowsAtTheFirstLookPast650MsOfRest)
{
    if (!uitest::hasDisplay())
        GTEST_SKIP() << "the tip window follows the mouse on a display";
    wnd::tips::setEnabled(true);
    juce::ModifierKeys::currentModifiers = {};
    processor().hoodOpen = true;
    reopen();
    HostWindow host;
    host.setBounds(100, 100, 1200, 640);
    host.addAndMakeVisible(*editor);
    host.addToDesktop(0);
    host.setVisible(true);
    auto* peer = host.getPeer();
    ASSERT_NE(peer, nullptr);
    auto& window = *editor->tipsWindow;

    // The tip window looks at the mouse on a timer of its own; note when it looked at the
    // control. (The cheek slider's track keeps the default pointer, which a window without a
    // window system can show.)
    auto& control = editor->cheekSlider.slider;
    struct Look
    {
        double at; // ms
        bool cardShown;
    };
    std::vector<Look> looks;
    const juce::ScopedValueSetter<decltype(window.tipAt)> noteLooks(
        window.tipAt,
        [&, byPosition = window.tipAt](juce::Component& component, juce::Point<int> point)
        {
            if (&component == &control)
                looks.push_back({static_cast<double>(juce::Time::getApproximateMillisecondCounter()), window.isVisible()});
            return byPosition(component, point);
        });

    // The pointer comes to rest on the slider's track.
    const auto onControl = editor->getLocalPoint(&control, control.getLocalBounds().getCentre()).toFloat();
    juce::Desktop::setMousePosition(peer->localToGlobal(onControl).roundToInt());
    peer->handleMouseEvent(juce::MouseInputSource::InputSourceType::mouse, onControl, {},
                           juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                           juce::Time::currentTimeMillis());
    ASSERT_TRUE(uitest::pumpUntil([&] { return window.isVisible(); }, 2500)) << "no tip after " << looks.size() << " looks";

    // The first look at the control starts the rest. The look that showed the card is the last
    // one made while it was hidden: past 650 ms, and the look before it was not. (Times are read
    // from the clock the tip window reads.)
    size_t showing = 0;
    for (size_t i = 0; i < looks.size(); ++i)
        if (!looks[i].cardShown)
            showing = i;
    ASSERT_GE(showing, 1u);
    const double restStart = looks.front().at;
    EXPECT_GT(looks[showing].at - restStart, 650.0 - 2.0);
    EXPECT_LE(looks[showing - 1].at - restStart, 650.0 + 2.0);
    EXPECT_EQ(window.getTipFor(control), wnd::tips::text("cheek"));

    host.removeChildComponent(editor.get());
}
} // namespace
