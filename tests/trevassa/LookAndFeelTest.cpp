// Trevassa's look: its typeface lookup and fonts, where its menus open, and how it draws the
// rotary dial, toggle buttons and the combo box.
#include "WidgetTestSupport.h"

#include "support/Snapshot.h"
#include "tapedeck/widgets/Fonts.h"
#include "tapedeck/widgets/Palette.h"
#include "tapedeck/widgets/PresetComboBox.h"
#include "tapedeck/widgets/Surface.h"
#include "trevassa/TrevassaLookAndFeel.h"

#include <gtest/gtest.h>

#include <cmath>

using widgettest::countNear;
using widgettest::pixelNear;

namespace
{
// Questions the look directly for fonts and menu parents, and checks its drawing by rendering
// controls or a bare dial into images and sampling pixels. Typefaces are compared as pointers, so
// a match means the very same face object that latoFace hands out. Expected positions on the dial
// are worked out from the same angles that are passed to the drawing call, then converted to
// pixels by onCircle. Where a test installs the look on a control or as the desktop default, it
// takes it out again before the look is destroyed.
juce::Font sansSerif (const juce::String& style)
{
    juce::Font font (14.0f, juce::Font::plain);
    font.setTypefaceStyle (style);
    return font;
}

// Makes a look the desktop default, as the editor does for menus and tooltips, and clears the
// typeface cache on both ends so fonts resolve through the current default.
struct DefaultLook
{
    explicit DefaultLook (juce::LookAndFeel& look)
    {
        // The default has to change before the cache is cleared, or a lookup in between could
        // cache a face from the previous look. The look is held by pointer here and must outlive
        // this object.
        juce::LookAndFeel::setDefaultLookAndFeel (&look);
        juce::Typeface::clearTypefaceCache();
    }
    ~DefaultLook()
    {
        // A null default brings back JUCE's own look. Clearing the cache afterwards keeps Lato
        // faces resolved through this look from turning up in later tests.
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
        juce::Typeface::clearTypefaceCache();
    }
};

juce::Point<int> onCircle (juce::Point<float> centre, float radius, float angle)
{
    // Angles run clockwise from the top, as JUCE's rotary sliders count them, hence sine for x and
    // a subtracted cosine for y. Around (60, 60) with radius 10, angle 0 gives (60, 50) and half
    // of pi gives (70, 60).
    return juce::Point<float> (centre.x + radius * std::sin (angle), centre.y - radius * std::cos (angle)).roundToInt();
}
} // namespace

TEST (TrevassaLook, DefaultSansSerifStylesResolveToTheLatoFaces)
{
    TrevassaLookAndFeel look;
    // Two faces serve all these styles: the flag says whether the bold one is expected. Both
    // spellings of semibold count as bold, and italic or light styles fall back to the regular
    // face.
    const std::pair<const char*, bool> cases[] = {
        { "Regular", false }, { "Semibold", true }, { "SemiBold", true }, { "Bold", true },
        { "Bold Italic", true }, { "Extrabold", true }, { "Italic", false }, { "Light", false },
    };
    for (const auto& [style, bold] : cases)
        EXPECT_EQ (look.getTypefaceForFont (sansSerif (style)), latoFace (bold)) << style;
}

TEST (TrevassaLook, AFontNamingAnotherFamilyIsLeftToTheFramework)
{
    TrevassaLookAndFeel look;
    const auto face = look.getTypefaceForFont (juce::Font ("DejaVu Sans", 14.0f, juce::Font::bold));
    ASSERT_NE (face, nullptr);
    // Together these two checks show that the face is not one of the look's own; they do not
    // require it to be the family that was asked for.
    EXPECT_NE (face, latoFace (true));
    EXPECT_NE (face, latoFace (false));
}

TEST (TrevassaLook, EveryFontOfTheLookIsLato)
{
    TrevassaLookAndFeel look;
    juce::ComboBox box;
    juce::Slider slider;
    // createSliderTextBox returns a label that the caller owns, so the smart pointer deletes it.
    std::unique_ptr<juce::Label> textBox (look.createSliderTextBox (slider));

    EXPECT_EQ (look.getPopupMenuFont().getTypefacePtr(), latoFace (false));
    EXPECT_FLOAT_EQ (look.getPopupMenuFont().getHeight(), 14.0f);
    EXPECT_EQ (look.getComboBoxFont (box).getTypefacePtr(), latoFace (false));
    EXPECT_EQ (textBox->getFont().getTypefacePtr(), latoFace (false));
    EXPECT_FLOAT_EQ (textBox->getFont().getHeight(), 12.0f);

    // As the desktop default, fonts that name no family (tooltips, framework labels) become Lato.
    DefaultLook asDefault (look);
    EXPECT_EQ (juce::Font (14.0f).getTypefacePtr(), latoFace (false));
    EXPECT_EQ (juce::Font (14.0f, juce::Font::bold).getTypefacePtr(), latoFace (true));
}

TEST (TrevassaLook, MenusOpenInsideTheNearestSurface)
{
    TrevassaLookAndFeel look;
    juce::Component window;
    Surface surface;
    juce::Component page;
    juce::ComboBox inside;
    juce::ComboBox outside;
    juce::Component explicitParent;
    // Builds window > surface > page > inside, with outside directly in the window.
    // addChildComponent takes no ownership, so these locals are destroyed in reverse order,
    // children before their parents.
    window.addChildComponent (surface);
    surface.addChildComponent (page);
    page.addChildComponent (inside);
    window.addChildComponent (outside);

    const auto options = juce::PopupMenu::Options();
    // The search has to climb past the page, which is no Surface, to reach its parent.
    EXPECT_EQ (look.getParentComponentForMenuOptions (options.withTargetComponent (&inside)), &surface);
    // With no Surface above the box, the outermost component is used.
    EXPECT_EQ (look.getParentComponentForMenuOptions (options.withTargetComponent (&outside)), &window);
    EXPECT_EQ (look.getParentComponentForMenuOptions (options), nullptr);
    // A parent named in the options wins over the Surface that the target would lead to.
    EXPECT_EQ (look.getParentComponentForMenuOptions (options.withTargetComponent (&inside).withParentComponent (&explicitParent)),
               &explicitParent);
}

TEST (TrevassaLook, RotaryDialShowsTheValueWithPointerArcAndGrip)
{
    TrevassaLookAndFeel look;
    juce::Slider slider;
    slider.setColour (juce::Slider::rotarySliderFillColourId, palette::accentL);
    // The sweep runs from 216 to 504 degrees clockwise from the top, so 288 degrees from lower
    // left over the top to lower right.
    const float start = 1.2f * juce::MathConstants<float>::pi;
    const float end = 2.8f * juce::MathConstants<float>::pi;
    const juce::Point<float> centre { 60.0f, 60.0f };
    const float radius = 58.0f;         // half of 120, less 2
    // 0.8 * 0.7 * 58 is 32.48, and the pointer is sampled at 0.6 of that, about 19.5 pixels from
    // the centre.
    const float cap = 0.8f * 0.7f * radius;
    // This comes to 2.08 pi, a little to the right of the top.
    const float scalePoint = start + 0.55f * (end - start); // between two ticks

    auto draw = [&] (float position)
    {
        juce::Image image (juce::Image::ARGB, 120, 120, true);
        juce::Graphics g (image);
        look.drawRotarySlider (g, 0, 0, 120, 120, position, start, end, slider);
        return image;
    };

    const auto atMinimum = draw (0.0f);
    // Lands on pixel (49, 76), to the lower left of the centre; the matching point for the end of
    // the sweep is its mirror image at (71, 76).
    const auto pointerAtStart = onCircle (centre, 0.6f * cap, start);
    EXPECT_TRUE (widgettest::nearbyPixelNear (atMinimum, pointerAtStart, palette::cream, 40));
    const auto arcMiddle = onCircle (centre, 0.9f * radius, scalePoint);
    // The same spot is covered by the arc at the maximum, so this shows that the arc's length
    // depends on the value and is not part of the dial's background.
    EXPECT_FALSE (widgettest::nearbyPixelNear (atMinimum, arcMiddle, palette::accentL, 40));

    const auto atMaximum = draw (1.0f);
    const auto pointerAtEnd = onCircle (centre, 0.6f * cap, end);
    EXPECT_TRUE (widgettest::nearbyPixelNear (atMaximum, pointerAtEnd, palette::cream, 40));
    // The pointer must have left its starting place, not just have appeared at the other end.
    EXPECT_FALSE (widgettest::nearbyPixelNear (atMaximum, pointerAtStart, palette::cream, 40));
    // Samples close to both ends and near the middle, so an arc that starts late or stops short
    // fails.
    for (const float share : { 0.02f, 0.55f, 0.98f })
    {
        const auto onArc = onCircle (centre, 0.9f * radius, start + share * (end - start));
        EXPECT_TRUE (widgettest::nearbyPixelNear (atMaximum, onArc, palette::accentL, 40)) << share;
    }

    cskl::test::savePng (atMinimum, "look_rotary_minimum");
    cskl::test::savePng (atMaximum, "look_rotary_maximum");
}

TEST (TrevassaLook, AHoveredDialGetsARingInItsAccent)
{
    const float start = 1.2f * juce::MathConstants<float>::pi;
    const float end = 2.8f * juce::MathConstants<float>::pi;
    auto draw = [&] (bool ringed)
    {
        juce::Image image (juce::Image::ARGB, 120, 120, true);
        juce::Graphics g (image);
        // drawDial takes the ring as an argument, so the hovered state needs no mouse or
        // component.
        TrevassaLookAndFeel::drawDial (g, { 0, 0, 120, 120 }, 0.5f, start, end, palette::accentR, ringed);
        return image;
    };
    const auto plain = draw (false);
    const auto ringed = draw (true);
    cskl::test::savePng (ringed, "look_rotary_hovered");

    // The ring lies just outside the knob body (radius 0.7 R + 1.5, R = 58), over the panel.
    const auto ringColour = palette::accentR.withAlpha ((juce::uint8) 0x59);
    for (const float angle : { 0.0f, 1.6f, 4.7f }) // the shadow lies below
    {
        // 0.7 * 58 + 1.5 is 42.1 pixels from the centre. The three angles, in radians, point up,
        // right and left.
        const auto onRing = onCircle ({ 60.0f, 60.0f }, 0.7f * 58.0f + 1.5f, angle);
        EXPECT_TRUE (widgettest::nearbyPixelNear (ringed, onRing, ringColour, 24)) << angle;
        // Without the ring the same pixel must differ, so the match above cannot come from the
        // dial itself.
        EXPECT_FALSE (widgettest::nearbyPixelNear (plain, onRing, ringColour, 24)) << angle;
    }
}

TEST (TrevassaLook, ToggleButtonLampAndTextFollowTheState)
{
    TrevassaLookAndFeel look;
    juce::ToggleButton button (juce::String::fromUTF8 ("\xc3\x98  Phase"));
    button.setLookAndFeel (&look);
    button.setColour (juce::ToggleButton::tickColourId, palette::accentM);
    button.setSize (110, 30);
    // Starts at x 25, well right of the lamp's centre at 15, to keep the lamp's colours out of the
    // text counts.
    const juce::Rectangle<int> textArea (25, 1, 84, 28);
    const auto lampCentre = juce::Point<int> (15, 15);

    button.setToggleState (true, juce::dontSendNotification);
    const auto on = cskl::test::snapshot (button);
    button.setToggleState (false, juce::dontSendNotification);
    const auto off = cskl::test::snapshot (button);
    cskl::test::savePng (on, "look_toggle_on");
    cskl::test::savePng (off, "look_toggle_off");

    EXPECT_TRUE (pixelNear (on, lampCentre.x, lampCentre.y, palette::accentM.brighter (0.5f), 4));
    EXPECT_GT (countNear (on, textArea, palette::cream, 20), 20);

    EXPECT_FALSE (pixelNear (off, lampCentre.x, lampCentre.y, palette::accentM.brighter (0.5f), 4));
    // The unlit lamp is a half-transparent colour, so the expected value is blended over the panel
    // first to match the opaque pixel in the image.
    EXPECT_TRUE (pixelNear (off, lampCentre.x, lampCentre.y, palette::panelDark.overlaidWith (palette::inkSoft.withAlpha ((juce::uint8) 0x80)), 4));
    EXPECT_GT (countNear (off, textArea, palette::ink, 20), 20);
    // The text must change colour completely; cream left over from the lit state would be counted
    // here.
    EXPECT_EQ (countNear (off, textArea, palette::cream, 20), 0);
    // The glow reaches 3 pixels beyond the lamp only when it is on.
    EXPECT_FALSE (pixelNear (on, 9, 15, palette::panelDark, 4));
    // This pixel is 6 to the left of the lamp's centre and shows the bare panel when there is no
    // glow.
    EXPECT_TRUE (pixelNear (off, 9, 15, palette::panelDark, 4));
    button.setLookAndFeel (nullptr);
}

TEST (TrevassaLook, ComboBoxShowsTheChoiceOnTheDarkBodyWithACreamArrow)
{
    TrevassaLookAndFeel look;
    PresetComboBox box;
    box.setLookAndFeel (&look);
    box.addItem ("Wide Double", 1);
    box.setSelectedId (1, juce::dontSendNotification);
    box.setSize (210, 30);
    const auto image = cskl::test::snapshot (box);
    cskl::test::savePng (image, "look_combo");

    EXPECT_TRUE (pixelNear (image, 5, 15, juce::Colour (0xff3a352f), 4));
    // x is 192, outside the 170-pixel strip counted next, so the cream arrow cannot pass for the
    // name.
    EXPECT_TRUE (pixelNear (image, 210 - 18, 14, palette::cream, 30)); // inside the arrow
    EXPECT_GT (countNear (image, { 0, 0, 170, 30 }, palette::cream, 40), 20); // the name
    box.setLookAndFeel (nullptr);
}
