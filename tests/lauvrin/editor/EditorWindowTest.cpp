// The window: its two sizes, the hood toggle, the title, hint and version of each look, and the
// look and hood kept by the processor across windows and saved states.
#include "EditorRig.h"

namespace lvrtest
{
namespace
{
using Icon = lauvrin::ui::Button::Icon;
using WindowTest = EditorTest;

// The wide window is 1200 pixels: a 520-pixel part for the eye and its buttons, then the 680-pixel
// hood.
TEST_F (WindowTest, ANewInstanceOpensWideInInkWithTheHoodOpen)
{
    EXPECT_EQ (editor->getWidth(), 1200);
    EXPECT_EQ (editor->getHeight(), 640);
    EXPECT_EQ (processor->look.load(), 0);
    EXPECT_TRUE (editor->hood.isVisible());
    EXPECT_EQ (editor->hoodButton.icon, Icon::chevronLeft);
    EXPECT_EQ (editor->hoodButton.getTitle(), "Close the hood");
    EXPECT_EQ (editor->menuButton.icon, Icon::gear);
    EXPECT_EQ (editor->menuButton.getTitle(), "Look, hood, manual");
    // The eye is centred in the left part, 50 + 420 + 50 = 520, and the hood starts where that
    // part ends. Its centre at x = 50 + 210 = 260 is also the line the title is centred on.
    EXPECT_EQ (editor->eye.getBounds(), juce::Rectangle<int> (50, 104, 420, 420));
    EXPECT_EQ (editor->hood.getBounds(), juce::Rectangle<int> (520, 0, 680, 640));
    EXPECT_EQ (editor->menuButton.getBounds(), juce::Rectangle<int> (434, 24, 32, 32));
    EXPECT_EQ (editor->hoodButton.getBounds(), juce::Rectangle<int> (472, 24, 32, 32));
    // The rig constructs its editor directly instead of through createEditorIfNeeded, so the
    // processor has no active editor to report.
    EXPECT_EQ (dynamic_cast<LauvrinEditor*> (processor->getActiveEditor()), nullptr) << "not made by the host here";
}

// Clicks a button as the pointer would: a press and a release at the point.
void click (juce::Component& component, juce::Point<float> at = { 5.0f, 5.0f })
{
    // The handlers are called directly, without the message loop, so the effect can be checked as
    // soon as click returns. The default point (5, 5) falls inside the 32-pixel window buttons.
    component.mouseDown (uitest::mouseAt (component, at));
    component.mouseUp (uitest::mouseAt (component, at));
}

TEST_F (WindowTest, ARestoredClosedHoodOpensNarrow)
{
    // The flag is set on the processor alone, with no click, so the narrow window at the end can
    // only come from the saved state.
    processor->hoodOpen.store (false);
    const auto state = saved (*processor);
    // The editor holds a reference to the processor, so it has to go before the processor is
    // replaced.
    editor.reset();
    processor = makeProcessor();
    load (*processor, state);
    reopen();
    EXPECT_EQ (editor->getWidth(), 520);
    EXPECT_EQ (editor->getHeight(), 640);
    EXPECT_FALSE (editor->hood.isVisible());
    EXPECT_EQ (editor->hoodButton.icon, Icon::chevronRight);
    EXPECT_EQ (editor->hoodButton.getTitle(), "Open the hood");
}

TEST_F (WindowTest, TwoTogglesReturnSizeIconAndTitleAndTheEyeStaysPut)
{
    // A position away from the origin lets the bounds checks show that a toggle changes the width
    // and leaves the top left corner where it was.
    editor->setTopLeftPosition (30, 40);
    click (editor->hoodButton);
    EXPECT_EQ (editor->getBounds(), juce::Rectangle<int> (30, 40, 520, 640));
    EXPECT_FALSE (processor->hoodOpen.load());
    EXPECT_FALSE (editor->hood.isVisible());
    EXPECT_EQ (editor->hoodButton.icon, Icon::chevronRight);
    EXPECT_EQ (editor->hoodButton.getTitle(), "Open the hood");
    EXPECT_EQ (editor->eye.getBounds(), juce::Rectangle<int> (50, 104, 420, 420));

    click (editor->hoodButton);
    EXPECT_EQ (editor->getBounds(), juce::Rectangle<int> (30, 40, 1200, 640));
    EXPECT_TRUE (processor->hoodOpen.load());
    EXPECT_TRUE (editor->hood.isVisible());
    EXPECT_EQ (editor->hoodButton.icon, Icon::chevronLeft);
    EXPECT_EQ (editor->hoodButton.getTitle(), "Close the hood");
    EXPECT_EQ (editor->eye.getBounds(), juce::Rectangle<int> (50, 104, 420, 420));

    // The eye menu's hood item toggles the same way.
    editor->eye.menuResult (LauvrinEye::hoodItem);
    // After two toggles the hood is open again, so this third one closes it and the width falls
    // back to 520.
    EXPECT_EQ (editor->getWidth(), 520);
}

TEST_F (WindowTest, TheTitleIsCentredOnTheEyeUnlessItWouldCrowdTheMenuButton)
{
    // A narrow title is centred on x = 260; a wide one ends 14 pixels before the button at 434.
    EXPECT_FLOAT_EQ (editor->titleArea (100.0f).getCentreX(), 260.0f);
    // Centred, a 400-pixel title would end at 260 + 200 = 460, so it is pushed left to end at 420.
    // The area itself reaches 4 pixels further right than the title, hence the subtraction.
    EXPECT_FLOAT_EQ (editor->titleArea (400.0f).getRight() - 4.0f, 420.0f);
    // 320 is the boundary: 260 + 160 = 420, where centring and the right limit give the same
    // place.
    EXPECT_FLOAT_EQ (editor->titleArea (320.0f).getRight() - 4.0f, 420.0f);
    EXPECT_FLOAT_EQ (editor->titleArea (320.0f).getY(), 16.0f);
    EXPECT_FLOAT_EQ (editor->titleArea (320.0f).getHeight(), 48.0f);

    for (int look = 0; look < 3; ++look)
    {
        const auto& theme = (*editor->themes)[look];
        const float width = LauvrinEditor::titleWidth (theme.titleFont, theme.title);
        EXPECT_GT (width, 100.0f) << look;
        const auto area = editor->titleArea (width);
        // Each look has its own title and font, so the measured width decides which of the two
        // placements applies to it.
        if (260.0f + width / 2.0f <= 420.0f)
        {
            EXPECT_FLOAT_EQ (area.getCentreX(), 260.0f) << look;
        }
        else
        {
            EXPECT_FLOAT_EQ (area.getRight() - 4.0f, 420.0f) << look;
        }
    }
}

// The rightmost column in the area where a pixel differs from the background.
int rightmostInk (const juce::Image& image, juce::Rectangle<int> area, juce::Colour background)
{
    // Columns are scanned from the right, so the first pixel that differs by more than the
    // tolerance of 8 already gives the answer.
    for (int x = area.getRight() - 1; x >= area.getX(); --x)
        for (int y = area.getY(); y < area.getBottom(); ++y)
            if (! uitest::pixelNear (image, x, y, background, 8))
                return x;
    // An area without ink gives -1, which fails the lower bound of 502 when the version text is
    // missing.
    return -1;
}

TEST_F (WindowTest, APictureForEveryLookAndHoodState)
{
    for (int look = 0; look < 3; ++look)
    {
        for (const bool open : { true, false })
        {
            // The look is stored on the processor directly; the half second of eye frames below
            // lets the window take it up before the picture is taken.
            processor->look.store (look);
            editor->setHoodOpen (open);
            frames (0.5);
            const auto image = cskl::test::snapshot (*editor);
            cskl::test::savePng (image, "lauvrin-window-look" + juce::String (look) + (open ? "-hood-open" : "-hood-closed"));
            const auto& theme = (*editor->themes)[look];
            EXPECT_EQ (image.getWidth(), open ? 1200 : 520);
            EXPECT_EQ (image.getPixelAt (5, 5).getARGB(), theme.background.getARGB()) << look;
            if (open)
            {
                EXPECT_EQ (image.getPixelAt (700, 300).getARGB(), theme.panel.getARGB()) << look;
            }

            // "v1.1" ends 14 pixels from the eye area's right edge.
            const int versionEnd = rightmostInk (image, { 300, 616, 220, 24 }, theme.background);
            // The searched area ends at x = 520, so 14 pixels of margin put the limit at 506. The
            // lower bound leaves four columns of play for the shape of the last glyph.
            EXPECT_LE (versionEnd, 506) << look;
            EXPECT_GE (versionEnd, 502) << look;

            // The title's ink stays inside its area; the hint is drawn in its band.
            const float width = LauvrinEditor::titleWidth (theme.titleFont, theme.title);
            const auto area = editor->titleArea (width).toNearestInt();
            // The search stops at x = 430, short of the menu button at 434, so the gear is not
            // mistaken for title ink. One extra pixel allows for rounding the area to whole
            // pixels.
            EXPECT_LE (rightmostInk (image, { 0, 16, 430, 48 }, theme.background), area.getRight() + 1) << look;
            EXPECT_GT (uitest::countNear (image, { 0, 548, 520, 66 }, theme.hintColour, 30), 20) << look;
        }
    }
}

TEST_F (WindowTest, ALookChangeReachesTheMenusWindowAndButtonsWithinOneFrame)
{
    int calls = 0;
    const auto before = editor->eye.onLookChanged;
    // One frame runs before the counter is attached, so the count starts from a settled look.
    frames (kFrame);
    // The window's own handler is kept and called from the counting one; replacing it outright
    // would cut the window off from the look change this test follows.
    editor->eye.onLookChanged = [&] { ++calls; before(); };
    editor->eye.menuResult (LauvrinEye::signalItem);
    EXPECT_EQ (processor->look.load(), 2);
    // The processor has the new look at once, but the menu colours stay Ink's until the eye
    // advances by a frame.
    EXPECT_EQ (editor->menuLook.findColour (juce::PopupMenu::backgroundColourId).getARGB(), 0xFFF4EFE6u) << "not yet";
    frames (kFrame);
    EXPECT_EQ (calls, 1);
    EXPECT_EQ (editor->menuLook.findColour (juce::PopupMenu::backgroundColourId).getARGB(), 0xFF0A1020u);
    EXPECT_EQ (cskl::test::snapshot (*editor).getPixelAt (5, 5).getARGB(), 0xFF070B16u);

    // The ticked look chosen again changes nothing.
    editor->eye.menuResult (LauvrinEye::signalItem);
    frames (kFrame);
    EXPECT_EQ (calls, 1);
}

TEST_F (WindowTest, ALookOutsideTheRangeIsClampedWhereverItIsRead)
{
    struct Case
    {
        int stored;
        juce::uint32 background, eyeFill;
    };
    // 7 is read as look 2 and -1 as look 0, so the expected colours are those of Signal and of
    // Ink.
    for (const auto c : { Case { 7, 0xFF070B16, 0xFF060A14 }, Case { -1, 0xFFEFE9DE, 0xFFEFE9DE } })
    {
        processor->look.store (c.stored);
        frames (kFrame);
        const auto image = cskl::test::snapshot (*editor);
        EXPECT_EQ (image.getPixelAt (5, 5).getARGB(), c.background) << c.stored;
        EXPECT_EQ (editor->ui.look().background.getARGB(), c.background) << c.stored;
        if (c.stored > 2)
        {
            EXPECT_EQ (eye().wedge.getPixelAt (eye().wedge.getWidth() - 1, 0).getRed(), 0x06) << "Signal's wash";
        }
    }
}

TEST_F (WindowTest, LookAndHoodSurviveAStateRoundTripIntoANewWindow)
{
    editor->eye.menuResult (LauvrinEye::glassItem);
    click (editor->hoodButton);
    const auto state = saved (*processor);
    editor.reset();
    processor = makeProcessor();
    // A fresh processor starts at look 0, so the look of 1 found later must have come out of the
    // state.
    EXPECT_EQ (processor->look.load(), 0);
    load (*processor, state);
    reopen();
    frames (kFrame);
    EXPECT_EQ (editor->eye.look, 1);
    EXPECT_EQ (editor->getWidth(), 520);
    EXPECT_EQ (cskl::test::snapshot (*editor).getPixelAt (5, 5).getARGB(), 0xFF16151Bu);
    EXPECT_EQ (editor->menuLook.findColour (juce::PopupMenu::backgroundColourId).getARGB(), 0xFF1B1A21u);
}

TEST_F (WindowTest, AMenuOpenWhenTheWindowClosesIsClosedFirst)
{
    auto& modal = *juce::ModalComponentManager::getInstance();
    // The modal manager is shared by the whole process, so the test compares with the count before
    // the click instead of expecting 0 or 1.
    const int before = modal.getNumModalComponents();
    click (editor->menuButton);
    EXPECT_TRUE (editor->eye.menuOpen);
    EXPECT_EQ (modal.getNumModalComponents(), before + 1);
    editor.reset();
    // Pending messages are run before counting, so that a menu which finishes closing through the
    // message loop is gone by then.
    uitest::pumpMessages();
    EXPECT_EQ (modal.getNumModalComponents(), before);
}
} // namespace
} // namespace lvrtest
