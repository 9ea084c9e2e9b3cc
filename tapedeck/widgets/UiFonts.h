#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The two embedded Lato faces as the process-wide default look: while any editor holds it (through
// juce::SharedResourcePointer<UiFonts>), every font that asks for the default sans-serif face, in
// any component, is drawn in Lato. The last holder to go restores the framework's own default.
// Message thread only.
class UiFonts : public juce::LookAndFeel_V4
{
public:
    UiFonts();
    ~UiFonts() override;

    juce::Typeface::Ptr getTypefaceForFont (const juce::Font& font) override;

    // Whether a style name asks for the bold face: the whole word "Bold", or "bold" or "semi"
    // anywhere in it, in any case.
    static bool asksForBold (const juce::String& style);

private:
    juce::Typeface::Ptr regular;
    juce::Typeface::Ptr bold;

    JUCE_DECLARE_NON_COPYABLE (UiFonts)
};

// A font of the given height that names no face, only the style "Bold" or "Regular": the
// look-and-feel resolves it, so with UiFonts alive it is drawn in Lato.
juce::Font defaultFaceFont (float height, bool bold);
