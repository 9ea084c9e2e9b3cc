/*
 * Holds the stateless helpers an editor calls to paint its header, swap pages, apply a window
 * scale and run pop-up menus. showHelpMenu opens its menu as a child of the surface, which is what
 * lets closeMenus find it among the surface's children when the editor goes away. The callers keep
 * ownership of every component passed in.
 */
#include "tapedeck/widgets/EditorFrame.h"

#include "tapedeck/widgets/HelpMenu.h"
#include "tapedeck/widgets/Palette.h"

#include <algorithm>

namespace editorFrame
{
void paintBackground (juce::Graphics& g, int w, int h, const juce::String& title, const juce::String& tagline,
                      juce::Font (*font) (float, bool))
{
    g.fillAll (body);
    g.setColour (palette::header);
    g.fillRect (0, 0, w, juce::jmin (h, headerHeight));
    g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0x66));
    g.drawLine (0.0f, (float) headerHeight, (float) w, (float) headerHeight, 1.0f);

    // The text column keeps 20 pixels from each side: the title in the top 40 pixels less the
    // first 10, the tagline in the 18 below.
    auto text = juce::Rectangle<int> (0, 0, w, juce::jmin (h, headerHeight)).reduced (20, 0);
    auto titleArea = text.removeFromTop (40);
    titleArea.removeFromTop (10);
    const auto taglineArea = text.removeFromTop (18);

    g.setColour (palette::cream);
    // The kerning factor is a multiple of the font height: 0.22 at 26 adds about 5.7 pixels
    // between letters.
    g.setFont (font (26.0f, true).withExtraKerningFactor (0.22f));
    g.drawText (title, titleArea, juce::Justification::bottomLeft, true);

    g.setColour (palette::cream.withAlpha ((juce::uint8) 0x8c));
    g.setFont (font (11.5f, false).withExtraKerningFactor (0.08f));
    g.drawText (tagline, taglineArea, juce::Justification::topLeft, true);
}

void showPage (bool easy, juce::Component& easyPage, juce::Component& proPage, ModeSwitch& modeSwitch)
{
    easyPage.setVisible (easy);
    proPage.setVisible (! easy);
    // Setting the field directly does not call onChange, so a page change made here cannot loop
    // back through the switch.
    if (modeSwitch.easy != easy)
    {
        modeSwitch.easy = easy;
        modeSwitch.repaint();
    }
}

void fitToScale (juce::Component& editor, int surfaceWidth, int surfaceHeight, float scale)
{
    const int w = juce::roundToInt ((float) surfaceWidth * scale);
    const int h = juce::roundToInt ((float) surfaceHeight * scale);
    // setSize does nothing when the size is unchanged, so resized has to be called by hand. A
    // 1040-pixel surface at 1.25 asks for a width of 1300.
    if (editor.getWidth() == w && editor.getHeight() == h)
        editor.resized();
    else
        editor.setSize (w, h);
}

void closeMenus (juce::Component& surface, std::initializer_list<const juce::Component*> own)
{
    // Walks a copy of the child list, because a closing menu may leave the surface and change the
    // original during the loop.
    for (auto* child : juce::Array<juce::Component*> (surface.getChildren().begin(), surface.getNumChildComponents()))
    {
        if (std::find (own.begin(), own.end(), child) != own.end())
            continue;
        // The look is cleared first, so the child is not touched again once it has been told to
        // close. Passing false below also catches a menu that lies beneath another modal
        // component.
        child->setLookAndFeel (nullptr);
        if (child->isCurrentlyModal (false))
            child->exitModalState (0);
    }
}

void showHelpMenu (float scale, juce::Component& button, juce::Component& surface, juce::Component& owner,
                   std::function<void (int)> onResult)
{
    const auto options = juce::PopupMenu::Options().withTargetComponent (&button).withParentComponent (&surface);
    // The call returns before the user chooses, so the callback owns onResult and watches the
    // editor through a SafePointer. Dismissing the menu also reports here, with result 0.
    helpMenu::create (scale).showMenuAsync (options, [editor = juce::Component::SafePointer<juce::Component> (&owner),
                                                      onResult = std::move (onResult)] (int result)
    {
        if (editor != nullptr)
            onResult (result);
    });
}
} // namespace editorFrame
