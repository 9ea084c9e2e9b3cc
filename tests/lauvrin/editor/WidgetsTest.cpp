// The hood widgets: a picture of every button style and state, every icon and the slider in each
// look; clicks, fading, the slider's value mapping and its quiet `set`.
#include "EditorRig.h"

#include "lauvrin/editor/Button.h"
#include "lauvrin/editor/ValueSlider.h"

namespace lvrtest
{
namespace
{
using lauvrin::ui::Button;
using lauvrin::ui::Ui;
using lauvrin::ui::ValueSlider;
using Style = Button::Style;
using Icon = Button::Icon;

struct WidgetTest : cskl::test::TempHomeTest
{
    // Declared before `ui`, which is built from it: members are constructed in this order and
    // destroyed in reverse, so the processor outlives the Ui.
    std::unique_ptr<LauvrinProcessor> processor = makeProcessor();
    Ui ui { *processor };
};

// Every style off, on and disabled; every icon; sliders free, locked, inactive and dragging.
struct Gallery : juce::Component
{
    explicit Gallery (Ui& ui)
    {
        // styles, styleIcons and labels are parallel arrays read with the same index `s`; a style
        // added to one needs an entry in the others and a higher loop bound.
        const Style styles[] = { Style::outline, Style::iconOnly, Style::circle, Style::segment,
                                 Style::check,   Style::dashed,   Style::pill };
        const Icon styleIcons[] = { Icon::chevronDown, Icon::lockClosed, Icon::gear, Icon::none,
                                    Icon::none,        Icon::plus,       Icon::none };
        const char* labels[] = { "presets", "", "", "med", "locked values", "ADD EFFECT (6 MAX)", "SOLO" };
        for (int s = 0; s < 7; ++s)
        {
            // State 0 is off, 1 is on and 2 is disabled, and the disabled button is also off. Each
            // state is a column 180 pixels wide and each style a row 44 pixels high, so the
            // segment that is on starts at x 196, y 148. The test reads pixels by this grid.
            for (int state = 0; state < 3; ++state)
            {
                auto& button = *buttons.add (std::make_unique<Button> (ui, styles[s], styleIcons[s], labels[s]));
                button.on = state == 1;
                const int width = styles[s] == Style::circle || styles[s] == Style::iconOnly ? 32 : 164;
                button.setBounds (16 + state * 180, 16 + s * 44, width, styles[s] == Style::check ? 20 : 32);
                if (state == 2)
                    button.setEnabled (false);
                addAndMakeVisible (button);
            }
        }
        auto& help = *buttons.add (std::make_unique<Button> (ui, Style::circle, Icon::help, ""));
        help.setBounds (16, 330, 32, 32);
        addAndMakeVisible (help);
        auto& accent = *buttons.add (std::make_unique<Button> (ui, Style::pill, Icon::none, "MUTE"));
        accent.on = true;
        accent.accentColour = juce::Colour (0xFF3FA34D);
        accent.setBounds (60, 334, 60, 24);
        addAndMakeVisible (accent);

        for (int i = 0; i < 12; ++i)
        {
            // Casts 1 to 12 to Icon, so which pictures appear depends on the order of the
            // enumerators. The last one ends at x = 140 + 11 × 36 + 32 = 568, inside the gallery's
            // width of 600.
            auto& icon = *buttons.add (std::make_unique<Button> (ui, Style::outline, static_cast<Icon> (i + 1), ""));
            icon.setBounds (140 + i * 36, 330, 32, 32);
            addAndMakeVisible (icon);
        }

        const char* names[] = { "FEEDBACK", "TONE", "MIX", "GLIDE" };
        for (int i = 0; i < 4; ++i)
        {
            auto& slider = *sliders.add (std::make_unique<ValueSlider> (ui));
            // The values run 0.25, 0.45, 0.65 and 0.85. The second slider is locked and the third
            // inactive.
            slider.set (names[i], "0.42", 0.25f + 0.2f * static_cast<float> (i), i == 1, i != 2, juce::Colour (0xFFB0406A));
            // Set directly, so the fourth slider paints as if held without any pointer event.
            slider.dragging = i == 3;
            slider.setBounds (16 + i * 140, 380, 120, 40);
            addAndMakeVisible (slider);
        }
        setSize (600, 440);
    }

    void paint (juce::Graphics& g) override { g.fillAll (ground); }

    // Transparent until the test gives it the panel colour of the look being drawn.
    juce::Colour ground;
    // The arrays own the widgets. As members they are destroyed before the Component base, and
    // each widget leaves its parent in its own destructor.
    juce::OwnedArray<Button> buttons;
    juce::OwnedArray<ValueSlider> sliders;
};

TEST_F (WidgetTest, AGalleryPerLook)
{
    Gallery gallery (ui);
    for (int look = 0; look < 3; ++look)
    {
        // One gallery serves all three looks. The store has to come first, since ui.look() below
        // and the painting both answer for the look stored in the processor.
        processor->look.store (look);
        gallery.ground = ui.look().panel;
        const auto image = cskl::test::snapshot (gallery);
        cskl::test::savePng (image, "lauvrin-widgets-look" + juce::String (look));
        // An "on" segment fills itself with the text colour; a check that is on shows the accent.
        EXPECT_EQ (image.getPixelAt (196 + 150, 16 + 3 * 44 + 2).getARGB(), ui.look().text.getARGB()) << look;
        // The check that is on starts at x 196, y 192, so this pixel lies 2 to the right of its
        // left edge and 5 below its top.
        EXPECT_TRUE (uitest::pixelNear (image, 198, 16 + 4 * 44 + 5, ui.look().accent, 4)) << look;
    }
}

// The most opaque pixel of a button painted alone on a transparent ground.
int maxAlpha (Button& button, juce::Component& parent)
{
    // Cleared to transparent, so any alpha found afterwards was painted by the button itself.
    juce::Image image (juce::Image::ARGB, button.getWidth(), button.getHeight(), true);
    juce::Graphics g (image);
    // Paints only the button, not its parent, yet the button still sees a disabled parent, because
    // a component counts as enabled only while its parents are.
    button.paintEntireComponent (g, false);
    int best = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            best = std::max (best, static_cast<int> (image.getPixelAt (x, y).getAlpha()));
    (void) parent;
    return best;
}

TEST_F (WidgetTest, ADisabledParentFadesTheMarkedColoursToThirtyFivePercent)
{
    struct Case
    {
        Style style;
        Icon icon;
        const char* label;
        // Whether the strongest pixel drops to 35 percent; for the other styles it must stay
        // exactly as it was.
        bool fades;
    };
    const Case cases[] = {
        { Style::outline, Icon::none, "", true },      { Style::circle, Icon::undo, "", true },
        { Style::iconOnly, Icon::cross, "", true },    { Style::pill, Icon::none, "", true },
        { Style::segment, Icon::none, "auto", false }, { Style::check, Icon::none, "", false },
        { Style::dashed, Icon::none, "", false },
    };
    for (const auto& c : cases)
    {
        juce::Component parent;
        Button button (ui, c.style, c.icon, c.label);
        // A segment that is on fills itself, which gives it a strong pixel to compare.
        button.on = c.style == Style::segment;
        parent.addAndMakeVisible (button);
        button.setBounds (0, 0, 40, 30);
        const int full = maxAlpha (button, parent);
        // Keeps the ratio below meaningful: from 150 up, one step of alpha changes it by less than
        // 0.007, within the tolerance of 0.01. From 255, 35 percent rounds to 89, a ratio of
        // 0.349.
        EXPECT_GT (full, 150) << static_cast<int> (c.style);
        parent.setEnabled (false);
        const int faded = maxAlpha (button, parent);
        if (c.fades)
        {
            EXPECT_NEAR (static_cast<float> (faded) / static_cast<float> (full), 0.35f, 0.01f) << static_cast<int> (c.style);
        }
        else
        {
            EXPECT_EQ (faded, full) << static_cast<int> (c.style);
        }

        int clicks = 0;
        button.onClick = [&] { ++clicks; };
        // Calls the handler directly, past the framework's own dispatch, so the button itself has
        // to refuse the click, in the styles that don't fade as well.
        button.mouseUp (uitest::mouseAt (button, { 5.0f, 5.0f }));
        EXPECT_EQ (clicks, 0) << "a disabled parent takes the clicks";
    }
}

TEST_F (WidgetTest, AClickIsAReleaseInsideTheButton)
{
    Button button (ui, Style::outline, Icon::none, "copy");
    button.setBounds (0, 0, 74, 30);
    int clicks = 0;
    button.onClick = [&] { ++clicks; };
    struct Release
    {
        float x, y;
        int clicks;
    };
    // The button is 74 × 30, so 73 and 29 are the last pixels inside, while 74, 30 and −1 are the
    // first ones outside.
    const Release releases[] = { { 73, 29, 1 }, { 0, 0, 1 }, { 74, 29, 0 }, { 73, 30, 0 }, { -1, 5, 0 }, { 5, -1, 0 } };
    for (const auto& r : releases)
    {
        clicks = 0;
        button.mouseDown (uitest::mouseAt (button, { 5.0f, 5.0f }));
        // Every release follows a press at (5, 5) inside the button, so only the place of release
        // decides.
        button.mouseUp (uitest::mouseAt (button, { r.x, r.y }, {}, 1, { 5.0f, 5.0f }));
        EXPECT_EQ (clicks, r.clicks) << r.x << ", " << r.y;
    }
    EXPECT_FALSE (button.getWantsKeyboardFocus());
    EXPECT_EQ (button.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::PointingHandCursor));
}

TEST_F (WidgetTest, TheSliderTakesItsValueFromThePointer)
{
    ValueSlider slider (ui);
    slider.setBounds (0, 0, 80, 40);
    std::vector<float> changes;
    int starts = 0, ends = 0;
    slider.onChange = [&] (float v) { changes.push_back (v); };
    slider.onDragStart = [&] { ++starts; };
    slider.onDragEnd = [&] { ++ends; };
    struct Press
    {
        float x;
        float value;
    };
    // The values fit a track inset by 6 pixels at both ends: (x − 6) / (80 − 12). At x = 40 that
    // is 34 / 68 = 0.5, and at x = 0 the negative result is held at 0.
    for (const auto& p : { Press { 6, 0.0f }, Press { 40, 0.5f }, Press { 74, 1.0f }, Press { 0, 0.0f } })
    {
        changes.clear();
        slider.mouseDown (uitest::mouseAt (slider, { p.x, 30.0f }));
        // The press alone reports a change, before any drag.
        ASSERT_EQ (changes.size(), 1u);
        EXPECT_FLOAT_EQ (changes[0], p.value) << p.x;
        EXPECT_FLOAT_EQ (slider.value, p.value) << p.x;
        // x = 100 would give about 1.38 and is held at 1. Only the last change is checked, so the
        // number of reports during a drag is left open.
        slider.mouseDrag (uitest::mouseAt (slider, { 100.0f, 30.0f }));
        EXPECT_FLOAT_EQ (changes.back(), 1.0f) << "a drag past the end";
        slider.mouseUp (uitest::mouseAt (slider, { 100.0f, 30.0f }));
    }
    EXPECT_EQ (starts, 4);
    EXPECT_EQ (ends, 4);

    // The label line is the lock zone; an inactive slider takes nothing.
    int lockClicks = 0;
    slider.onLockClick = [&] { ++lockClicks; };
    // Not cleared again below, so the final check for no changes covers every remaining press,
    // including the one on the label while `lockable` is off.
    changes.clear();
    slider.mouseDown (uitest::mouseAt (slider, { 40.0f, 5.0f }));
    EXPECT_EQ (lockClicks, 1);
    EXPECT_TRUE (changes.empty());
    slider.lockable = false;
    slider.mouseDown (uitest::mouseAt (slider, { 40.0f, 5.0f }));
    EXPECT_EQ (lockClicks, 1);
    // Restored, so that only `active` can be the reason the next two presses, one on the label and
    // one on the track, are ignored.
    slider.lockable = true;
    slider.active = false;
    slider.mouseDown (uitest::mouseAt (slider, { 40.0f, 5.0f }));
    slider.mouseDown (uitest::mouseAt (slider, { 40.0f, 30.0f }));
    EXPECT_EQ (lockClicks, 1);
    EXPECT_TRUE (changes.empty());
}

// Counts the repaints asked of a component (the framework invalidates a cached image first).
struct RepaintCounter : juce::CachedComponentImage
{
    void paint (juce::Graphics&) override {}
    // A repaint of the whole component arrives here and one of a part in invalidate, so both
    // count. Returning false tells the framework to take the repaint no further.
    bool invalidateAll() override
    {
        ++count;
        return false;
    }
    bool invalidate (const juce::Rectangle<int>&) override
    {
        ++count;
        return false;
    }
    void releaseResources() override {}
    int count = 0;
};

TEST_F (WidgetTest, AnUnchangedSetDoesNotRepaint)
{
    ValueSlider slider (ui);
    slider.setBounds (0, 0, 120, 40);
    // JUCE drops repaint requests of an invisible component before they reach the cached image, so
    // without this the count would stay at 0.
    slider.setVisible (true);
    // The slider takes ownership; the raw pointer is kept only to read the count.
    auto* counter = new RepaintCounter();
    slider.setCachedComponentImage (counter);
    // Installing the image asks for a repaint itself, which must not be counted.
    counter->count = 0;
    slider.set ("TAIL", "4.0 s", 0.5f, false, true, juce::Colour (0xFF102030));
    // Several fields change at once, yet they cost a single repaint.
    EXPECT_EQ (counter->count, 1);
    slider.set ("TAIL", "4.0 s", 0.5f, false, true, juce::Colour (0xFF102030));
    EXPECT_EQ (counter->count, 1) << "nothing changed";
    slider.set ("TAIL", "4.0 s", 0.5f, false, true, juce::Colour (0xFF102031));
    EXPECT_EQ (counter->count, 2) << "a new accent colour repaints";
    // This literal is a different float from 0.5, two representable steps above it, so a
    // comparison with a tolerance would miss the change.
    slider.set ("TAIL", "4.0 s", 0.5000001f, false, true, juce::Colour (0xFF102031));
    EXPECT_EQ (counter->count, 3) << "values compare exactly";
    // Deletes the counter, so `counter` must not be used after this.
    slider.setCachedComponentImage (nullptr);
}

TEST_F (WidgetTest, IconsScaleUniformlyAndRedoMirrorsUndo)
{
    const auto undo = Button::iconPaths (Icon::undo).second;
    auto redo = Button::iconPaths (Icon::redo).second;
    // Maps x to 16 − x and leaves y alone, a mirror image on the 16-unit icon grid: x = 4 becomes
    // 12. Only opposite corners of the bounds are compared afterwards, not the outlines.
    redo.applyTransform (juce::AffineTransform (-1.0f, 0.0f, 16.0f, 0.0f, 1.0f, 0.0f));
    EXPECT_TRUE (redo.getBounds().getTopLeft().getDistanceFrom (undo.getBounds().getTopLeft()) < 1.0e-4f);
    EXPECT_TRUE (redo.getBounds().getBottomRight().getDistanceFrom (undo.getBounds().getBottomRight()) < 1.0e-4f);

    for (const auto icon : { Icon::none, Icon::help })
    {
        const auto [filled, stroked] = Button::iconPaths (icon);
        EXPECT_TRUE (filled.isEmpty() && stroked.isEmpty());
    }

    // Into a 20 x 10 area the icon is drawn 10 x 10, centred.
    juce::Image image (juce::Image::ARGB, 20, 10, true);
    {
        juce::Graphics g (image);
        // The scale is the smaller of 20 / 16 and 10 / 16, so 0.625, and the square spans x 5 to
        // 15. Grid 2.5 falls at y = 1.56, in pixel row 1, and x = 3 lies outside the square.
        Button::drawIcon (g, Icon::plus, { 0.0f, 0.0f, 20.0f, 10.0f }, juce::Colours::black, 1.0f);
    }
    EXPECT_GT (image.getPixelAt (10, 1).getAlpha(), 100) << "the bar's top at grid 2.5";
    EXPECT_EQ (image.getPixelAt (3, 5).getAlpha(), 0) << "nothing left of the 10-pixel square";
    EXPECT_GT (image.getPixelAt (7, 5).getAlpha(), 100);
}
} // namespace
} // namespace lvrtest
