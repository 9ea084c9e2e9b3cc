#pragma once

#include "tapedeck/widgets/DeckLookAndFeel.h"
#include "tapedeck/widgets/UiFonts.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace brevinox
{
// A font of the given height that names only the style "Bold" or "Regular": the shared UiFonts
// resolves it to Lato Bold or Lato Regular while an editor is open.
juce::Font uiFont (float height, bool bold);
} // namespace brevinox

// The look the Brevinox editor sets on itself: the tape plug-ins' drawing (DeckLookAndFeel) with
// its typefaces taken from the process's one UiFonts, which this look holds. While any Brevinox
// editor is open, UiFonts is the desktop default, so menus and tooltips draw in Lato too; the last
// editor to close lets it go. Message thread.
class BrevinoxLookAndFeel : public DeckLookAndFeel
{
public:
    BrevinoxLookAndFeel() = default;

    juce::Typeface::Ptr getTypefaceForFont (const juce::Font& font) override;

    // The shared typeface service, for tests that compare faces.
    const UiFonts& fonts() const noexcept { return uiFonts.getObject(); }

private:
    juce::SharedResourcePointer<UiFonts> uiFonts;
};
