#pragma once

#include "tapedeck/widgets/DeckLookAndFeel.h"

// Trevassa's look: the tape plug-ins' drawing (DeckLookAndFeel) with the embedded Lato faces as
// the default typeface. The typeface lookup runs wherever text is drawn and only reads the
// shared faces.
class TrevassaLookAndFeel : public DeckLookAndFeel
{
public:
    juce::Typeface::Ptr getTypefaceForFont (const juce::Font& font) override;
};
