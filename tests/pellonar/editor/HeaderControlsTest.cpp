/*
 * Tests the header's undo and redo keys, the mix lock and the preset strip by painting them and
 * reading pixels back, and by handing them events directly. The fixture gives each test its own
 * processor inside a temporary home, so user presets written by one test do not reach the next.
 * Buttons are painted with hover and press passed in as arguments, while the strip gets mouse
 * releases and answers through its callbacks or by changing the processor's preset. Pixel
 * positions and click points depend on the bounds each test sets first.
 */
#include "pellonar/editor/Lock.h"
#include "pellonar/editor/PresetStrip.h"
#include "pellonar/editor/UndoButton.h"
#include "pellonar/processor/ProcessorForTests.h"
#include "support/Snapshot.h"
#include "support/TempHome.h"
#include "support/UiTest.h"

#include <gtest/gtest.h>

namespace
{
using namespace pln::theme;
using uitest::mouseAt;

const juce::Colour kDisabledArrow { 0xffa9b0a5 };

struct HeaderControls : cskl::test::TempHomeTest
{
    // Made after the temporary home, so its preset folder lies inside it.
    std::unique_ptr<PellonarProcessor> processor = plntest::makeProcessor();
    juce::SharedResourcePointer<Riso> theme;
};

// Calls the button's own paint routine straight on an image, so the look for a given hover and
// press state can be checked without a real mouse or a window.
template <typename ButtonType>
juce::Image paintButton (ButtonType& button, bool highlighted, bool down)
{
    // The image is cleared to transparent first, so a pixel the button leaves unpainted cannot
    // match one of the theme's colours by chance.
    juce::Image image (juce::Image::ARGB, button.getWidth(), button.getHeight(), true);
    juce::Graphics g (image);
    button.paintButton (g, highlighted, down);
    return image;
}

TEST_F (HeaderControls, ADisabledUndoKeyStaysRaisedAndGreyEvenPressed)
{
    pln::ui::UndoButton undo ("undo");
    undo.setBounds (0, 0, 28, 28);
    undo.setEnabled (false);
    // Hover and press are both passed as true although the key is disabled: the disabled look has
    // to win over them.
    const auto image = paintButton (undo, true, true);
    EXPECT_EQ (image.getPixelAt (3, 14), desk::cap); // the raised face, not the ink slab
    EXPECT_GT (uitest::countNear (image, image.getBounds(), kDisabledArrow, 8), 5);
    EXPECT_EQ (uitest::countNear (image, { 6, 6, 16, 16 }, desk::ink, 30), 0);

    undo.setEnabled (true);
    const auto pressed = paintButton (undo, true, true);
    EXPECT_EQ (pressed.getPixelAt (3, 14), desk::ink);
    EXPECT_EQ (undo.getTitle(), "Undo");
    EXPECT_FALSE (undo.getWantsKeyboardFocus());
}

TEST_F (HeaderControls, TheRedoArrowMirrorsTheUndoArrow)
{
    // Both arrows lie in a box 16 wide, so mirroring takes x to 16 - x and swaps left and right
    // edges: a left edge at 3 would become a right edge at 13. Top and height stay as they are.
    const auto undo = pln::ui::UndoButton::arrow (false).getBounds();
    const auto redo = pln::ui::UndoButton::arrow (true).getBounds();
    EXPECT_NEAR (redo.getX(), 16.0f - undo.getRight(), 1e-4f);
    EXPECT_NEAR (redo.getRight(), 16.0f - undo.getX(), 1e-4f);
    EXPECT_NEAR (redo.getY(), undo.getY(), 1e-4f);
    EXPECT_NEAR (redo.getHeight(), undo.getHeight(), 1e-4f);
    EXPECT_EQ (pln::ui::UndoButton ("redo").getTitle(), "Redo");
}

TEST_F (HeaderControls, TheLockOpensWithTheMixMorphAndRedrawsOnAutomation)
{
    auto& mixMorph = *processor->tree.getParameter ("mixMorph");
    pln::ui::Lock lock (mixMorph);
    lock.setBounds (0, 0, 16, 16);

    plntest::setPlain (*processor, "mixMorph", 0.0f);
    const auto closed = paintButton (lock, true, false);
    // Closed: a solid body with a light keyhole.
    EXPECT_EQ (closed.getPixelAt (5, 11), desk::ink);
    EXPECT_TRUE (uitest::pixelNear (closed, 8, 10, desk::cap, 60));

    plntest::setPlain (*processor, "mixMorph", 1.0f);
    const auto open = paintButton (lock, true, false);
    // Open: a hollow body, and the shackle's right leg hangs above it.
    EXPECT_EQ (open.getPixelAt (7, 11), desk::cap);
    EXPECT_NE (open.getPixelAt (5, 11), desk::ink);

    uitest::HostView host (mixMorph);
    // JUCE delivers triggerClick through the message queue, so the parameter has not changed until
    // the messages are pumped.
    lock.triggerClick();
    uitest::pumpMessages();
    EXPECT_LT (mixMorph.getValue(), 0.5f);
    EXPECT_EQ (host.begins, 1);
    EXPECT_EQ (host.ends, 1);

    // A host change on another thread only schedules a repaint, delivered on the message thread.
    std::thread hostThread ([&] { mixMorph.setValueNotifyingHost (1.0f); });
    // Joining first makes sure the change has happened. This thread has dispatched nothing since,
    // so the update must still be pending at the next check.
    hostThread.join();
    EXPECT_TRUE (lock.isUpdatePending());
    uitest::pumpMessages();
    EXPECT_FALSE (lock.isUpdatePending());
}

TEST_F (HeaderControls, StripZonesReachPastThePlates)
{
    pln::ui::PresetStrip strip (*theme, processor->presets, processor->tree.state);
    strip.setBounds (0, 0, 280, 28);
    std::vector<int> steps;
    int opened = 0;
    strip.onStep = [&] (int d) { steps.push_back (d); };
    strip.onOpen = [&] { ++opened; };

    // On a strip 280 wide, x = 29 and x = 251 lie equally far from the two ends and step by -1 and
    // +1, while the middle opens the list. A height of 28 covers y from 0 up to but not including
    // 28, so the fourth release is just outside.
    strip.mouseUp (mouseAt (strip, { 29.0f, 10.0f }));
    strip.mouseUp (mouseAt (strip, { 251.0f, 10.0f }));
    strip.mouseUp (mouseAt (strip, { 140.0f, 10.0f }));
    strip.mouseUp (mouseAt (strip, { 140.0f, 28.0f }));  // dragged off below
    strip.mouseUp (mouseAt (strip, { -2.0f, 10.0f }));   // and off to the left
    EXPECT_EQ (steps, (std::vector<int> { -1, 1 }));
    EXPECT_EQ (opened, 1);

    // Without a stepping callback the strip steps the presets itself.
    strip.onStep = nullptr;
    const auto before = processor->presets.getCurrentName();
    strip.mouseUp (mouseAt (strip, { 270.0f, 10.0f }));
    EXPECT_NE (processor->presets.getCurrentName(), before);
    EXPECT_EQ (processor->presets.getCurrentName(), processor->presets.getFactoryName (1));
}

TEST_F (HeaderControls, TheGroupPrefixShowsForFactoryPresetsOnly)
{
    pln::ui::PresetStrip strip (*theme, processor->presets, processor->tree.state);
    const auto factory = processor->presets.getFactoryName (0);
    EXPECT_EQ (strip.groupOf (factory), processor->presets.getFactoryGroup (0));
    EXPECT_TRUE (strip.groupOf ("Not a preset at all").isEmpty());

    // The file's contents are no preset, so its name alone is enough to take the group away. The
    // strip already exists by now, so it has to notice the new file by itself.
    plntest::writeUserPreset (*processor, factory + ".plnpreset", "<x/>");
    EXPECT_TRUE (strip.groupOf (factory).isEmpty());
}

TEST_F (HeaderControls, ALongGroupIsLeftOutRatherThanSqueezed)
{
    pln::ui::PresetStrip strip (*theme, processor->presets, processor->tree.state);
    processor->presets.loadFactory (0);
    const auto name = processor->presets.getCurrentName();
    auto paintAt = [&] (int width)
    {
        strip.setBounds (0, 0, width, 28);
        return cskl::test::snapshot (strip);
    };
    // Compares pixel for pixel over the first image's size, so both images must be painted at the
    // same width.
    auto same = [] (const juce::Image& a, const juce::Image& b)
    {
        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
                if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                    return false;
        return true;
    };
    // Both pictures must be taken before the user preset is written, while the name still belongs
    // to a factory preset with a group. Afterwards the wide picture has to change, and the narrow
    // one must not, which shows that it had no group in it to begin with.
    const auto wideWithGroup = paintAt (400);
    const auto narrowWithGroup = paintAt (150);

    // The same name as a user preset: no group at all.
    plntest::writeUserPreset (*processor, name + ".plnpreset", "<x/>");
    ASSERT_TRUE (strip.groupOf (name).isEmpty());
    EXPECT_FALSE (same (wideWithGroup, paintAt (400)));
    EXPECT_TRUE (same (narrowWithGroup, paintAt (150)));
}
} // namespace
